#pragma once

#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugProcessor.h"

namespace iplug
{

// The plug-in base of the AAX build.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;

  // Any thread (the host's parameter thread): the host sets a parameter (AAX has no sample offset).
  void HostSetParameter(int paramIdx, double normalized);
};

} // namespace iplug
