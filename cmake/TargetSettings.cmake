# Project-wide compile settings, applied per target so that third-party code is left alone.
function(tarvik_target_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  # The arithmetic is written in the order its results depend on (and the vector kernels promise the
  # bits of their scalar forms): a compiler may never fuse a product into a sum, on any target.
  target_compile_options(${target} PRIVATE -ffp-contract=off)
  if(TARVIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
