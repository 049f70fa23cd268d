#pragma once

#include "platform/iplug/IPlugConfig.h"

class TarvikX8VBusCompressor;

// Any thread. Creates one plug-in object; constructions in the process are serialised by one
// recursive lock. A failure to construct frees the memory, releases the lock and propagates.
TarvikX8VBusCompressor* CreatePluginObject(const iplug::InstanceInfo& info);
