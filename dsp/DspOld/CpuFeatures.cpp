#include "dsp/DspOld/CpuFeatures.h"

#include "dsp/ProcessorFeatures.h"

namespace DspOld
{

namespace
{

uint8_t Flag(bool feature)
{
  return feature ? 1 : 0;
}

void Fill(CpuFeatureFlags& flags)
{
  flags.mmx = flags.fxsr = flags.sse = flags.sse3 = flags.ssse3 = flags.sse41 = flags.sse42 = 0;
  const ProcessorFeatures processor = ReadProcessorFeatures();
  if (!processor.hasLeaf1)
    return;
  flags.mmx = Flag(processor.mmx);
  flags.fxsr = Flag(processor.fxsr);
  flags.sse = Flag(processor.sse);
  flags.sse3 = Flag(processor.sse3);
  flags.ssse3 = Flag(processor.ssse3);
  flags.sse41 = Flag(processor.sse41);
  flags.sse42 = Flag(processor.sse42);
}

} // namespace

CpuFeatureFlags::CpuFeatureFlags()
{
#if defined(_WIN32)
  // Only the Windows builds pick the vector path; the other builds keep the flags clear on purpose.
  Fill(*this);
#endif
}

CpuFeatureFlags cpuFeatureFlags;

void DetectCpuFeatures()
{
  Fill(cpuFeatureFlags);
}

} // namespace DspOld
