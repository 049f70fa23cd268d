# Fuzz targets. Each target is a libFuzzer entry point (LLVMFuzzerTestOneInput) with a committed seed
# corpus under tests/fuzz/<name>/.
#
# tarvik_add_fuzzer(name SOURCES ... [LIBS ...] CORPUS dir [DICT file] [SECONDS n])
#   With TARVIK_FUZZ on (the "fuzz" preset: clang, -fsanitize=fuzzer,address,undefined) it builds a
#   libFuzzer binary and a test (label "fuzz") that fuzzes for n seconds (default 60), starting from
#   the seeds in dir and the inputs it found before in <build>/fuzz/<name>/corpus. A crash fails the
#   test and leaves its input in <build>/fuzz/<name>/crashes/; replay it with `<binary> <input file>`.
#   In the other builds the same sources are linked with a small driver, and a unit test replays the
#   seed corpus, so every seed also runs under the normal, ASan and UBSan test jobs.
option(TARVIK_FUZZ "Build the fuzz targets with libFuzzer (needs clang)" OFF)

if(TARVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TARVIK_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  # Coverage instrumentation for every library the fuzzers link; the fuzzers add the libFuzzer main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set_property(GLOBAL PROPERTY TARVIK_FUZZERS "")

function(tarvik_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;DICT;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_CORPUS)
    message(FATAL_ERROR "tarvik_add_fuzzer(${name}): CORPUS is required")
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 60)
  endif()
  get_filename_component(corpus ${F_CORPUS} ABSOLUTE)

  if(TARVIK_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  tarvik_target_settings(${name})
  set_property(GLOBAL APPEND PROPERTY TARVIK_FUZZERS ${name})

  if(TARVIK_FUZZ)
    set(work ${CMAKE_BINARY_DIR}/fuzz/${name})
    file(MAKE_DIRECTORY ${work}/corpus ${work}/crashes)
    set(options -max_total_time=${F_SECONDS} -timeout=10 -print_final_stats=1 -artifact_prefix=${work}/crashes/)
    if(F_DICT)
      get_filename_component(dict ${F_DICT} ABSOLUTE)
      list(APPEND options -dict=${dict})
    endif()
    add_test(NAME fuzz_${name} COMMAND ${name} ${options} ${work}/corpus ${corpus})
    math(EXPR timeout "${F_SECONDS} * 2 + 60") # merging a large earlier corpus first takes time too
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT ${timeout})
  else()
    add_test(NAME replay_${name} COMMAND ${name} ${corpus})
    set_tests_properties(replay_${name} PROPERTIES LABELS unit)
  endif()
endfunction()
