#include "core/CreatePluginObject.h"

#include "core/TarvikX8VBusCompressor.h"

#include <mutex>

TarvikX8VBusCompressor* CreatePluginObject(const iplug::InstanceInfo& info)
{
  // Created once even when two threads arrive together, destroyed at process exit. Recursive because
  // a constructor may itself reach a format entry point that creates an object.
  static std::recursive_mutex creationLock;
  std::lock_guard lock(creationLock);
  return new TarvikX8VBusCompressor(info);
}
