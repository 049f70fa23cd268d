#pragma once

#include "platform/aax/AAX.h"

// What the host offers the plug-in module: here, a place to report failed assertions. A host may
// offer nothing, and then assertions go nowhere.
class AAX_IHostServices
{
public:
  virtual ~AAX_IHostServices() = default;
  // Any thread: wherever the failed assertion was.
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note) = 0;
};

// The module's view of the host services: set when the host starts the module, cleared when it shuts
// it down.
class AAX_CHostServices
{
public:
  // Main thread (the module's start and shutdown).
  static void Set(AAX_IHostServices* services);
  // Any thread.
  static AAX_IHostServices* Get();
  // Any thread. Passes the failure to the host's services, when there are any.
  static void HandleAssertFailure(const char* file, int32_t line, const char* note);
};

// Reports the condition's own text to the host when it does not hold; never stops the caller.
#define AAX_ASSERT(condition)                                                                              \
  do                                                                                                       \
  {                                                                                                        \
    if (!(condition))                                                                                      \
      AAX_CHostServices::HandleAssertFailure(__FILE__, __LINE__, #condition);                              \
  } while (false)
