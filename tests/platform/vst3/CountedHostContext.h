#pragma once

// A host context that counts the references held to it, so that a test can tell whether the factory it
// was handed to still lives: a factory keeps one reference while it lives and drops it when it ends.
//   tarvik::test::CountedHostContext context;
//   factory3->setHostContext(&context);  // context.refs == 2 until the factory ends

#include "platform/vst3/FUnknown.h"

namespace tarvik::test
{
// Lives on the test's stack: the count only reports, it never destroys.
class CountedHostContext : public Steinberg::FUnknown
{
public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
  {
    if (obj)
    {
      *obj = nullptr;
    }
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
  Steinberg::uint32 PLUGIN_API release() override { return --refs; }

  Steinberg::uint32 refs = 1;
};
} // namespace tarvik::test
