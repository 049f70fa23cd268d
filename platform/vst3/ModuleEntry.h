#pragma once

// The module's entry and exit bookkeeping behind the platform-specific exports: hosts may enter a
// module more than once and must exit it as often. Main thread.

#include "platform/vst3/IPluginFactory.h"

namespace Steinberg
{
// Counts one entry; the first one remembers the module handle the host passed (may be null).
bool EnterModule(void* moduleHandle);
// Counts one exit; false when there was no entry left to leave. The last exit releases the module's
// factory.
bool ExitModule();
// The handle of the first entry, while the module is entered.
void* ModuleHandle();
} // namespace Steinberg

// The exports a host looks up by name. Each flavour defines the ones of its platform.
extern "C"
{
  // Any thread: hosts may ask for the factory from two threads at once.
  SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
  // Windows.
  SMTG_EXPORT_SYMBOL bool InitDll();
  SMTG_EXPORT_SYMBOL bool ExitDll();
  // macOS; the argument is the bundle's CFBundleRef.
  SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundleRef);
  SMTG_EXPORT_SYMBOL bool bundleExit();
  // Linux; the argument is the handle that dlopen returned.
  SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle);
  SMTG_EXPORT_SYMBOL bool ModuleExit();
}
