#include "core/JsonText.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "editor/ParamListDocument.h"
#include "editor/PluginInfoDocument.h"

#include <cstdio>

// A freshly loaded page knows only which parameter each control shows: the parameter list configures
// the controls before any value, information or preset list reaches them. It runs in full on every
// page-ready report (twice per editor opening), and the page copes with the repeats.
void TarvikX8VBusCompressor::OnWebContentLoaded()
{
  std::puts("OnWebContentLoaded called!");
  SetPageReady();
  std::puts("WebView is now ready!");
  nlohmann::json document = tarvik::MakeParamListDocument(*this);
  std::puts("Sending params via SendJSONFromDelegate");
  SendJSONFromDelegate(document);
  if constexpr (iplug::kWebViewQueuesScripts)
    FlushScriptQueue();
  OnEditorOpened();
}

// The information goes out before the preset names: the page builds its preset list from the factory
// presets of the information it received last. The folder is listed afresh each time, so presets saved
// by another instance since the last opening show up.
void TarvikX8VBusCompressor::OnEditorOpened()
{
  SendParamValuesToPage();

  const std::string info = tarvik::DumpJsonText(tarvik::MakePluginInfoDocument(*this, darkMode));
  PostArbitraryMessageToPage(kMsgTagPluginInfo, static_cast<int>(info.size()), info.data());

  ScanUserPresets();
  SendUserPresetNames();
}

void TarvikX8VBusCompressor::SendUserPresetNames()
{
  const std::string names = tarvik::DumpJsonText(nlohmann::json(userPresetNames));
  PostArbitraryMessageToPage(kMsgTagUserPresets, static_cast<int>(names.size()), names.data());
}
