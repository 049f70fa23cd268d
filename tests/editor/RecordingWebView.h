#pragma once

#include "platform/iplug/IWebView.h"

#include <string>
#include <vector>

// A web view that runs nothing and remembers every script and page it was given, in order.
struct RecordingWebView : iplug::IWebViewImpl
{
  void ExecuteScript(const std::string& script) override { scripts.push_back(script); }
  void LoadHTML(const char* html) override { pages.emplace_back(html); }
  std::vector<std::string> scripts;
  std::vector<std::string> pages;
};
