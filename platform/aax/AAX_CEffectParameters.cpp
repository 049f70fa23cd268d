/*
 * Counts live parameters objects in an atomic counter that each constructor raises and each
 * destructor lowers; ACFCanUnloadNow reads it.
 */
#include "platform/aax/AAX_CEffectParameters.h"

namespace
{
std::atomic<int> gLiveParameters{0};
}

AAX_CEffectParameters::AAX_CEffectParameters()
{
  gLiveParameters.fetch_add(1);
}

AAX_CEffectParameters::~AAX_CEffectParameters()
{
  gLiveParameters.fetch_sub(1);
}

int AAX_CEffectParameters::LiveCount()
{
  return gLiveParameters.load();
}
