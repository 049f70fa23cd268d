/*
 * Keeps the host's services in an atomic pointer that assertions on any thread read.
 */
#include "platform/aax/AAX_HostServices.h"

#include <atomic>

namespace
{
std::atomic<AAX_IHostServices*> gHostServices{nullptr};
}

void AAX_CHostServices::Set(AAX_IHostServices* services)
{
  gHostServices.store(services);
}

AAX_IHostServices* AAX_CHostServices::Get()
{
  return gHostServices.load();
}

void AAX_CHostServices::HandleAssertFailure(const char* file, int32_t line, const char* note)
{
  // Loaded once into a local, so a concurrent Set(nullptr) cannot clear it between the check and
  // the call.
  if (AAX_IHostServices* services = gHostServices.load())
    services->HandleAssertFailure(file, line, note);
}
