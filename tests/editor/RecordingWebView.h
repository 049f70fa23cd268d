#pragma once

#include "platform/iplug/IWebView.h"

#include <string>
#include <vector>

// A web view that runs nothing and remembers every script it was given, in order.
struct RecordingWebView : iplug::IWebViewImpl
{
  void ExecuteScript(const std::string& script) override { scripts.push_back(script); }
  std::vector<std::string> scripts;
};
