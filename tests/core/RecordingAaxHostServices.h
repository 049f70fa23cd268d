#pragma once

#include "platform/aax/AAX_HostServices.h"

#include <string>
#include <vector>

// The AAX host's services as a test sees them: every assertion the module reports, in order.
struct RecordingHostServices : AAX_IHostServices
{
  AAX_Result HandleAssertFailure(const char*, int32_t, const char* note) override
  {
    notes.emplace_back(note);
    return AAX_SUCCESS;
  }
  std::vector<std::string> notes;
};
