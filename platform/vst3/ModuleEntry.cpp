/*
 * Keeps a module-wide entry count and the handle from the first entry in atomics. The last
 * matching exit clears the handle and releases the factory.
 */
#include "platform/vst3/ModuleEntry.h"

#include "platform/vst3/CPluginFactory.h"

#include <atomic>

namespace Steinberg
{
namespace
{
std::atomic<int> entryCount{0};
std::atomic<void*> moduleHandle{nullptr};
} // namespace

bool EnterModule(void* handle)
{
  if (entryCount.fetch_add(1) == 0)
  {
    moduleHandle.store(handle);
  }
  return true;
}

bool ExitModule()
{
  int count = entryCount.load();
  // A failed exchange reloads the current count into `count`. If other exits have already brought
  // the count to zero, this call returns false rather than going below zero.
  do
  {
    if (count == 0)
    {
      return false;
    }
  } while (!entryCount.compare_exchange_weak(count, count - 1));
  // `count` holds the value before this decrement, so 1 means this call made the last exit.
  if (count == 1)
  {
    moduleHandle.store(nullptr);
    ReleaseModuleFactory();
  }
  return true;
}

void* ModuleHandle()
{
  return moduleHandle.load();
}
} // namespace Steinberg
