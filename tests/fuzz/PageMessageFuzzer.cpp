// DispatchPageMessage on arbitrary page messages. The input holds up to 16 messages separated by NUL
// bytes (which a JSON text cannot hold unescaped), dispatched in turn to one plug-in whose page is open,
// so that one message can act on what an earlier one saved or set. A message that starts with the byte
// 0x01 (which no JSON text does) is a tagged message in plain text: the next byte picks its tag, the rest
// is its payload, which the fuzzer puts into a "SAMFUI" message as base64, as the page would; so the
// mutations reach the payloads' own JSON and names. After each message every parameter
// is inside its range and on its step grid, the editor size is inside the configured limits, and the
// host and the page have heard only of parameters that exist, with normalized values and sizes in range:
// the page only "SPVFD" with a value in [0, 1] and "SAMFD" with a tag of the plug-in's and well-formed
// base64 of the size announced. A save in plain text under a name the name rule accepts leaves the file
// of that name; the inputs are long enough to reach the names' length limit.
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "editor/PageMessageDispatch.h"
#include "editor/UserPresetName.h"
#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugText.h"
#include "tests/editor/RecordingWebView.h"
#include "tests/fuzz/FuzzChecks.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace
{

using tarvik::fuzz::Require;

constexpr std::size_t kMaxMessages = 16;

struct CheckingHost : iplug::IHostNotifications
{
  static bool IsParam(int paramIdx) { return paramIdx >= 0 && paramIdx < kNumParams; }

  void ParameterEdited(int paramIdx, double normalized) override
  {
    Require(IsParam(paramIdx), "the host heard of a parameter that does not exist");
    Require(normalized >= 0.0 && normalized <= 1.0, "the host heard of a value outside [0, 1]");
  }
  void ParameterGestureBegan(int paramIdx) override { Require(IsParam(paramIdx), "gesture on no parameter"); }
  void ParameterGestureEnded(int paramIdx) override { Require(IsParam(paramIdx), "gesture on no parameter"); }
  void ContextMenuRequested(int paramIdx, int, int) override
  {
    Require(paramIdx == -1 || IsParam(paramIdx), "context menu of a parameter that does not exist");
  }
  void EditorResizeRequested(int width, int height) override { CheckEditorSize(width, height); }

  void CheckEditorSize(int width, int height) const
  {
    Require(width >= config->plugMinWidth && width <= config->plugMaxWidth,
            "editor width outside its limits");
    Require(height >= config->plugMinHeight && height <= config->plugMaxHeight,
            "editor height outside its limits");
  }

  const iplug::Config* config = nullptr;
};

template <typename Number> bool TakeNumber(std::string_view& text, Number& value)
{
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc())
    return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool TakePrefix(std::string_view& text, std::string_view prefix)
{
  if (!text.starts_with(prefix))
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

void CheckScript(std::string_view script)
{
  if (TakePrefix(script, "SPVFD("))
  {
    int paramIdx = -1;
    double value = -1;
    Require(TakeNumber(script, paramIdx) && TakePrefix(script, ", ") && TakeNumber(script, value) &&
                script == ")",
            "malformed SPVFD script");
    Require(CheckingHost::IsParam(paramIdx), "the page heard of a parameter that does not exist");
    Require(value >= 0.0 && value <= 1.0, "the page heard of a value outside [0, 1]");
    return;
  }
  Require(TakePrefix(script, "SAMFD("), "a script of an unexpected kind");
  int tag = 0;
  unsigned long size = 0;
  Require(TakeNumber(script, tag) && TakePrefix(script, ", ") && TakeNumber(script, size) &&
              TakePrefix(script, ", \"") && script.ends_with("\")"),
          "malformed SAMFD script");
  Require(tag == kMsgTagParamList || tag == kMsgTagPluginInfo || tag == kMsgTagUserPresets,
          "a tagged message of an unknown tag");
  const std::string_view base64 = script.substr(0, script.size() - 2);
  Require(base64.size() % 4 == 0 && base64.size() + 1 == size, "base64 of another size than announced");
  Require(base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
              std::string_view::npos,
          "a character outside base64");
}

// The tag of a tagged message given in plain text; 0 for any other message.
int PlainTag(std::string_view message)
{
  static constexpr int kTags[] = {kMsgTagFactoryPreset, kMsgTagLoadUserPreset, kMsgTagSaveUserPreset,
                                  kMsgTagPreferences,   kMsgTagResize,         kMsgTagUserPresets};
  if (message.size() < 2 || message[0] != '\x01')
    return 0;
  return kTags[static_cast<unsigned char>(message[1]) % std::size(kTags)];
}

// The page's "SAMFUI" message for a tagged message given in plain text, or the message unchanged.
std::string PageMessage(std::string_view message)
{
  const int tag = PlainTag(message);
  if (tag == 0)
    return std::string(message);
  std::string text = R"({"msg":"SAMFUI","msgTag":)" + std::to_string(tag) + R"(,"ctrlTag":-1,"data":")";
  iplug::AppendBase64(text, message.data() + 2, message.size() - 2);
  return text + "\"}";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  // The page-ready sequence reports itself on standard output; thousands of runs a second need no log.
  std::freopen("/dev/null", "w", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
  if (size > (1u << 16))
    return -1;
  tarvik::fuzz::ScratchPluginFolder();
  tarvik::fuzz::ClearScratchPluginFolder();

  std::unique_ptr<TarvikX8VBusCompressor> plugin(CreatePluginObject({}));
  RecordingWebView view;
  CheckingHost host;
  host.config = &plugin->GetConfig();
  plugin->AttachWebView(&view);
  plugin->SetPageReady();
  plugin->SetHostNotifications(&host);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t n = 0; n < kMaxMessages && (n == 0 || !input.empty()); ++n)
  {
    const std::size_t end = input.find('\0');
    const std::string_view message = input.substr(0, end);
    tarvik::DispatchPageMessage(*plugin, PageMessage(message));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (PlainTag(message) == kMsgTagSaveUserPreset && IsAcceptablePresetName(message.substr(2)))
    {
      const std::string fileName = std::string(message.substr(2)) + ".fxp";
      Require(std::filesystem::is_regular_file(tarvik::fuzz::ScratchPluginFolder() / fileName),
              "a name the rule accepts was not saved");
    }

    for (int i = 0; i < plugin->NParams(); ++i)
      Require(tarvik::fuzz::InsideRangeAndGrid(*plugin->ParamAt(i)), "value outside its range or step grid");
    host.CheckEditorSize(plugin->EditorWidth(), plugin->EditorHeight());
    for (const std::string& script : view.scripts)
      CheckScript(script);
    view.scripts.clear();
  }
  return 0;
}
