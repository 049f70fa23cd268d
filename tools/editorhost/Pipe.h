#pragma once

#include <nlohmann/json.hpp>

#include <cstdio>

namespace tarvik::editorhost
{

// The harness's side of the pipe to its driver: one compact JSON object per line, flushed at once so
// that the driver sees every event in the order it happened. Main thread only.
class Pipe
{
public:
  explicit Pipe(std::FILE* stream) : out(stream) {}

  void Send(const nlohmann::json& event)
  {
    // Scripts and pages are the plug-in's bytes: text that is not UTF-8 is replaced, never thrown over.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
  }

private:
  std::FILE* out;
};

} // namespace tarvik::editorhost
