// The editor harness: hosts the plug-in object with the build's web view and plays the web view's side
// over pipes, so that a driver can run the real page in a real browser against the real plug-in.
//
// Protocol: one JSON object per line. Standard input carries commands ("cmd"), standard output events
// ("ev"); whatever the plug-in itself prints goes to standard error. Every command ends with one
// "reply" event, after every event it caused, so a driver can wait for it.
//
// Commands:
//   {"cmd":"open"} / {"cmd":"close"}         open or close the editor (create or destroy the web view)
//   {"cmd":"message","body":T[,"source":S][,"mainFrame":false]}
//                                           the page posted a message: T the posted value as JSON text,
//                                           S the posting document's address when it is not the page's,
//                                           mainFrame false when a frame inside the page posted it;
//                                           delivered as the build's web view does (WebView2's web
//                                           message, WebKit's "callback" script message)
//   {"cmd":"navigated","ok":B}              the page's load event (WebView2: the navigation completed with
//                                           that success; WebKit: no longer loading)
//   {"cmd":"new-window","url":U}            a link or script of the page asks for a new window
//   {"cmd":"render","blocks":N,"frames":F,"amplitude":A,"hz":H}
//                                           N host blocks of F frames of a stereo sine (A 0: silence) on
//                                           an audio thread of its own
//   {"cmd":"idle","ticks":N}                N ticks of the framework's idle timer
//   {"cmd":"automate","index":I,"value":V}  host automation of parameter I to the normalised value V
//   {"cmd":"param","index":I}               replies with "value" (plain) and "normalized"
//   {"cmd":"quit"}
// Events: "hello" (flavour, platform); the web view's, in the order the platform saw the calls: "inject"
// (script, at: "start" or "end" of the document), "load" (html), "eval" (script), "call" (name, args:
// any other platform call, Windows' PostMessageA and ShellExecuteW among them); the host's: "edit",
// "begin", "end" (param, value), "restart" (flags); "reply" (cmd, and what the command answers) and
// "error" (text).
#include "core/CreatePluginObject.h"
#include "core/Flavour.h"
#include "core/TarvikX8VBusCompressor.h"
#include "tools/editorhost/HostRecorder.h"
#include "tools/editorhost/Pipe.h"
#include "tools/editorhost/WebViewSide.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using nlohmann::json;
using tarvik::editorhost::Pipe;

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kLargestBlock = 65536;
constexpr int kMostBlocks = 100000;

class EditorHost
{
public:
  explicit EditorHost(Pipe& events)
      : pipe(events), recorder(events), plugin(CreatePluginObject({})), webView(*plugin, events)
  {
    recorder.Attach(*plugin);
    plugin->HostInitialize();
    plugin->SetConnectedInputCount(2);
    plugin->SetTransportIsRunning(true);
    plugin->SetSampleRate(kSampleRate);
    plugin->SetBlockSize(kBlockSize);
    plugin->HandleReset();
    pipe.Send({{"ev", "hello"},
               {"flavour", TARVIK_EDITORHOST_FLAVOUR},
               {"platform", tarvik::kPlatform == tarvik::Platform::kMacOS ? "macos" : "windows"}});
  }

  ~EditorHost() { webView.Close(); }

  // False once the driver asked to quit.
  bool Handle(const std::string& line)
  {
    const json command = json::parse(line, nullptr, /*allow_exceptions=*/false);
    const std::string kind = command.is_object() ? command.value("cmd", std::string()) : std::string();
    json reply = {{"ev", "reply"}, {"cmd", kind}};
    try
    {
      if (kind == "quit")
      {
        pipe.Send(reply);
        return false;
      }
      Run(kind, command, reply);
    }
    catch (const std::exception& e) // a member of the wrong type: the command is refused, the host goes on
    {
      pipe.Send({{"ev", "error"}, {"text", std::string(kind) + ": " + e.what()}});
      reply["error"] = e.what();
    }
    webView.Pump();
    pipe.Send(reply);
    return true;
  }

private:
  void Run(const std::string& kind, const json& command, json& reply)
  {
    if (kind == "open")
      webView.Open();
    else if (kind == "close")
      webView.Close();
    else if (kind == "message")
      webView.PageMessage(command.at("body").get<std::string>(),
                          command.contains("source") ? std::optional(command["source"].get<std::string>()) : std::nullopt,
                          command.value("mainFrame", true));
    else if (kind == "navigated")
      webView.Navigated(command.value("ok", true));
    else if (kind == "new-window")
      webView.NewWindow(command.at("url").get<std::string>());
    else if (kind == "render")
      Render(command, reply);
    else if (kind == "idle")
      Idle(command.value("ticks", 1));
    else if (kind == "automate")
      Automate(command.at("index").get<int>(), command.at("value").get<double>());
    else if (kind == "param")
      Param(command.at("index").get<int>(), reply);
    else
      throw std::invalid_argument("unknown command");
  }

  // The host's audio thread: a thread of its own, so that the plug-in tells the main thread's calls from
  // the audio thread's as it would in a host. The main thread waits for it.
  void Render(const json& command, json& reply)
  {
    const int blocks = command.value("blocks", 1);
    const int frames = command.value("frames", kBlockSize);
    const double amplitude = command.value("amplitude", 0.0);
    const double hz = command.value("hz", 1000.0);
    if (blocks < 0 || blocks > kMostBlocks || frames < 1 || frames > kLargestBlock)
      throw std::invalid_argument("blocks or frames out of range");
    double peak = 0.0;
    std::thread audio([&] {
      std::vector<double> left(static_cast<std::size_t>(frames)), right(left.size());
      for (int b = 0; b < blocks; ++b)
      {
        for (int i = 0; i < frames; ++i)
        {
          const double t = static_cast<double>(renderedFrames + i) / kSampleRate;
          left[static_cast<std::size_t>(i)] = amplitude * std::sin(2.0 * std::numbers::pi * hz * t);
          right[static_cast<std::size_t>(i)] = left[static_cast<std::size_t>(i)];
        }
        double* channels[2] = {left.data(), right.data()};
        plugin->ProcessBuffers(channels, channels, frames);
        renderedFrames += frames;
        for (double s : left)
          peak = std::max(peak, std::abs(s));
      }
    });
    audio.join();
    reply["peak"] = peak;
    reply["blockMinGain"] = plugin->BlockMinGain();
  }

  // The framework's idle timer: the host hears the audio thread's edits, then the idle hook runs.
  void Idle(int ticks)
  {
    for (int i = 0; i < ticks; ++i)
      plugin->OnMainThreadTick();
  }

  void Automate(int index, double normalized)
  {
    if (!plugin->ParamAt(index))
      throw std::invalid_argument("no such parameter");
    std::thread audio([&] { plugin->HostAutomation(index, normalized, 0); });
    audio.join();
  }

  void Param(int index, json& reply)
  {
    const iplug::IParam* param = plugin->ParamAt(index);
    if (!param)
      throw std::invalid_argument("no such parameter");
    reply["value"] = iplug::ParamValue(*param);
    reply["normalized"] = iplug::NormalizedValue(*param);
  }

  Pipe& pipe;
  // Outlives the plug-in, which holds it until its end.
  tarvik::editorhost::HostRecorder recorder;
  std::unique_ptr<TarvikX8VBusCompressor> plugin;
  tarvik::editorhost::WebViewSide webView;
  long long renderedFrames = 0;
};

} // namespace

int main()
{
  // The pipe keeps the process's standard output; the plug-in's own prints go to standard error.
  const int pipeFd = dup(STDOUT_FILENO);
  std::FILE* out = pipeFd >= 0 ? fdopen(pipeFd, "w") : nullptr;
  if (!out || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
  {
    std::perror("tarvik-editorhost");
    return 1;
  }
  Pipe pipe(out);
  EditorHost host(pipe);
  std::string line;
  while (std::getline(std::cin, line))
  {
    if (!line.empty() && !host.Handle(line))
      break;
  }
  return 0;
}
