#include "core/TarvikX8VBusCompressor.h"

#include <algorithm>
#include <cstring>

namespace
{
using Context = TarvikX8VBusCompressor::OversampledBlockContext;

void Copy(double* to, const double* from, int frames) noexcept
{
  std::memcpy(to, from, static_cast<std::size_t>(frames) * sizeof(double));
}

// out := mix × wet + (1 − mix) × dry, sample by sample.
void Mix(double* out, const double* wet, const double* dry, int frames, double mix) noexcept
{
  const double dryShare = 1.0 - mix;
  for (int i = 0; i < frames; ++i)
    out[i] = mix * wet[i] + dryShare * dry[i];
}

// Channel 0 with compressor 0, channel 1 with compressor 1; two channels side by side in one loop.
void Compress(const Context& context, double* const* samples, int channels, int frames) noexcept
{
  if (channels == 2)
    CompressorChannel::ProcessStereo(*context.compressors[0], *context.compressors[1], samples[0], samples[1],
                                     frames);
  else
    context.compressors[0]->Process(samples[0], frames);
}
} // namespace

void TarvikX8VBusCompressor::ProcessOversampledBlock(const OversampledBlockContext& context, double** in,
                                                     double** out, int frames) noexcept
{
  if (context.channelCount < 1 || frames <= 0)
    return;
  const int channels = std::min(context.channelCount, 2);

  // All wet: mixing in the dry signal would add 0 x dry (a zero, as the dry chunk is always finite) to
  // each compressed sample, so the compressed chunk is the result as it stands.
  if (context.mix == 1.0)
  {
    if (context.compIn)
      Compress(context, in, channels, frames);
    if (in[0] != out[0])
    {
      for (int c = 0; c < channels; ++c)
        Copy(out[c], in[c], frames);
    }
    return;
  }

  if (in[0] != out[0])
  {
    // The output buffers hold the dry chunk while the inputs are compressed.
    for (int c = 0; c < channels; ++c)
      Copy(out[c], in[c], frames);
    if (context.compIn)
      Compress(context, in, channels, frames);
    for (int c = 0; c < channels; ++c)
      Mix(out[c], in[c], out[c], frames, context.mix);
    return;
  }

  // In place (the oversampler at 1x runs on the caller's own buffers): the dry signal is saved first,
  // piece by piece when the chunk is longer than the room the reset made.
  if (context.dryCapacity < 1)
    return;
  for (int done = 0; done < frames;)
  {
    const int n = std::min(frames - done, context.dryCapacity);
    double* piece[2] = {in[0] + done, channels > 1 ? in[1] + done : nullptr};
    for (int c = 0; c < channels; ++c)
      Copy(context.dry[c], piece[c], n);
    if (context.compIn)
      Compress(context, piece, channels, n);
    for (int c = 0; c < channels; ++c)
      Mix(piece[c], piece[c], context.dry[c], n, context.mix);
    done += n;
  }
}
