# The compiler cache: when ccache is installed, every C and C++ compile goes
# through it (LUMO_CCACHE=OFF, or a launcher of the caller's own, turns this
# off). The cache lives in ccache's own folder outside the checkout; paths
# below the checkout's root are hashed relative to it, and the build folder is
# left out of the hash, so a second checkout on the same machine (another
# clone, a CI run) compiles only what differs, and the GoogleTest programs'
# code, whose precompiled header holds the checkout's paths
# (cmake/LumoTesting.cmake).
option(LUMO_CCACHE "Compile through ccache when it is installed" ON)
if(LUMO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_C_COMPILER_LAUNCHER)
  find_program(LUMO_CCACHE_PROGRAM ccache)
  if(LUMO_CCACHE_PROGRAM)
    # The settings travel with each call, whatever the user's configuration;
    # the precompiled headers need their defines and time macros left out of
    # the check. Depend mode keys each result on the files the compiler read,
    # as they are, and never on preprocessed text: a precompiled header holds
    # the checksums of its headers, so one fetched for a header whose comments
    # alone changed would no longer match it. It also saves the preprocessor
    # run that each compile the cache does not hold would otherwise cost.
    # The inode cache keeps each file's digest by device, inode, size and
    # times, so that a precompiled header (up to 90 MB) is read and hashed
    # once, not for every compile that includes it: a hit took 600 ms and
    # 28,000 page faults with it hashed anew, 150 ms and 5,500 without.
    # The variables stand before ccache on the command line, which the build
    # tool's shell reads as assignments for that command alone: one program
    # starts a compile, where a wrapper script cost a shell of its own. A
    # checkout whose path the shell would need quoted (a space, say) passes
    # them through env instead, for which a quoted word is as good.
    set(_launcher)
    if(NOT PROJECT_SOURCE_DIR MATCHES "^[-+,./0-9:@A-Z_a-z]+$")
      find_program(LUMO_ENV_PROGRAM env REQUIRED)
      set(_launcher ${LUMO_ENV_PROGRAM})
    endif()
    list(APPEND _launcher "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_INODECACHE=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${LUMO_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
    # Test code (tests/CMakeLists.txt) goes to clang++ where it is installed:
    # the cache runs the compiler it is given in CCACHE_COMPILER in place of
    # the tree's. Unoptimised GoogleTest code is where a build spends most of
    # its time emitting code, and clang emits it in half GCC's time (a batch
    # of the scene model's tests: 17 CPU-s against 33). The objects link with
    # the tree's as any C++ of the platform's ABI does, against the same
    # standard library; the libraries under test keep the tree's compiler.
    option(LUMO_TEST_CLANG "Compile test code with clang++ when it is installed" ON)
    if(LUMO_TEST_CLANG AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      find_program(LUMO_TEST_CLANGXX NAMES clang++)
      if(LUMO_TEST_CLANGXX)
        set(LUMO_TEST_CXX_LAUNCHER ${_launcher})
        list(LENGTH _launcher _at)
        math(EXPR _at "${_at} - 1")
        list(INSERT LUMO_TEST_CXX_LAUNCHER ${_at} "CCACHE_COMPILER=${LUMO_TEST_CLANGXX}")
      endif()
    endif()
  endif()
endif()
