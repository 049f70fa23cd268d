# Compiles go through ccache where it is installed (scripts/install-deps installs it for the tests), in
# its usual cache (~/.cache/ccache, or CCACHE_DIR), which every clone of the project shares: ccache
# hashes the paths under the source folder relative to the build folder, and the debug information
# names them relative to the source folder, so an object compiled in one clone is the same object in a
# clone in another folder. Configure with -DTARVIK_CCACHE=OFF to compile without it.
option(TARVIK_CCACHE "Compile through ccache when it is installed" ON)

if(TARVIK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(TARVIK_CCACHE_PROGRAM ccache)
  if(TARVIK_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} ${TARVIK_CCACHE_PROGRAM})
    add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
  endif()
endif()
