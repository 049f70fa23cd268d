// Runs the whole block path a fixed number of blocks for callgrind, which counts the instructions of the
// live plug-in or of the baseline path without a timing loop around them (see bench/README.md):
//   valgrind --tool=callgrind --toggle-collect='*MeasuredBlocks*' core_path_instructions live|baseline FACTOR
//   [silence]
// FACTOR is the factor index (1 2x, 2 4x, 3 8x). It prints the frames that the measured blocks hold;
// callgrind's instruction count divided by them is the figure per stereo frame.
#include "bench/core/BaselinePathSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace
{
using namespace bench_support;

constexpr int kBlock = 512;
constexpr int kSettleBlocks = 2 * kRate / kBlock;
constexpr int kMeasuredBlocks = 200;

[[gnu::noinline]] void MeasuredBlocks(const std::function<void(double**)>& process, Blocks& source,
                                      bool silence)
{
  for (int i = 0; i < kMeasuredBlocks; ++i)
  {
    double** work = source.Next();
    if (silence)
    {
      std::fill(source.workLeft.begin(), source.workLeft.end(), 0.0);
      std::fill(source.workRight.begin(), source.workRight.end(), 0.0);
    }
    process(work);
  }
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 3 || (std::strcmp(argv[1], "live") != 0 && std::strcmp(argv[1], "baseline") != 0))
  {
    std::fprintf(stderr, "usage: %s live|baseline FACTOR_INDEX [silence]\n", argv[0]);
    return 2;
  }
  const bool live = std::strcmp(argv[1], "live") == 0;
  const int factorIndex = std::atoi(argv[2]);
  const bool silence = argc > 3 && std::strcmp(argv[3], "silence") == 0;

  auto plugin = Prepared(kBlock, static_cast<double>(factorIndex));
  baseline::ProcessBlockPath path(BaselineSettingsLike(*plugin, kBlock, factorIndex));
  const std::function<void(double**)> process = [&](double** work)
  {
    if (live)
      plugin->ProcessBuffers(work, work, kBlock);
    else
      path.Process(work[0], work[1], kBlock);
  };

  Blocks source(kBlock);
  for (int i = 0; i < kSettleBlocks; ++i)
    process(source.Next());
  MeasuredBlocks(process, source, silence);
  std::printf("%s %dx%s: %d frames measured\n", argv[1], 1 << factorIndex, silence ? " silence" : "",
              kMeasuredBlocks * kBlock);
  return 0;
}
