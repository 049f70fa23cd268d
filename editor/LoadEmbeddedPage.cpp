#include "editor/LoadEmbeddedPage.h"

#include "core/TarvikX8VBusCompressor.h"
#include "editor/Base64Decode.h"
#include "EmbeddedPage.h"

namespace tarvik
{

std::vector<uint8_t> DecodeEmbeddedPage(std::string_view base64)
{
  const std::size_t size = DecodedBufferSize(base64.size());
  std::vector<uint8_t> buffer(size + 1, 0);
  const std::size_t written = DecodeBase64(base64, buffer.data(), static_cast<std::ptrdiff_t>(size));
  // Padding leaves zero bytes at the end already; without any, the spare byte ends the text.
  buffer.resize(written < size ? size : size + 1);
  return buffer;
}

} // namespace tarvik

// The page is decoded afresh at every opening and kept only for the hand-over.
void TarvikX8VBusCompressor::LoadEmbeddedPage()
{
  const std::vector<uint8_t> page = tarvik::DecodeEmbeddedPage(tarvik::EmbeddedPageBase64());
  LoadHTML(reinterpret_cast<const char*>(page.data()));
}
