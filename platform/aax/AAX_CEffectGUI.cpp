/*
 * Counts live GUI objects: construction raises an atomic counter, destruction lowers it, and the
 * unload check reads it.
 */
#include "platform/aax/AAX_CEffectGUI.h"

#include <atomic>

namespace
{
std::atomic<int> gLiveGUIs{0};
}

AAX_CEffectGUI::AAX_CEffectGUI()
{
  gLiveGUIs.fetch_add(1);
}

AAX_CEffectGUI::~AAX_CEffectGUI()
{
  gLiveGUIs.fetch_sub(1);
}

int AAX_CEffectGUI::LiveCount()
{
  return gLiveGUIs.load();
}
