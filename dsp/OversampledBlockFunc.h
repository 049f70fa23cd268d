#pragma once

#include <memory>
#include <type_traits>

// The block callback of the oversampler: (input channel pointers, output channel pointers, frame count).
// It refers to a callable without owning or copying it, so handing a capturing lambda to the audio path
// allocates nothing. The callable must outlive every call; passing a lambda straight into
// HalfbandOversampler::Process is always safe.
class OversampledBlockFunc
{
public:
  template <typename Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, OversampledBlockFunc> &&
           !std::is_function_v<std::remove_reference_t<Callable>> &&
           std::is_invocable_r_v<void, std::remove_reference_t<Callable>&, double**, double**, int>)
      OversampledBlockFunc(Callable&& callable)
  noexcept // NOLINT(google-explicit-constructor): a reference type
      : target(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        invoke(&Invoke<std::remove_reference_t<Callable>>)
  {
  }

  void operator()(double** inputs, double** outputs, int frames) const
  {
    invoke(target, inputs, outputs, frames);
  }

private:
  template <typename T> static void Invoke(void* callable, double** inputs, double** outputs, int frames)
  {
    (*static_cast<T*>(callable))(inputs, outputs, frames);
  }

  void* target;
  void (*invoke)(void*, double**, double**, int);
};
