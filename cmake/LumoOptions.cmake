# Compiler flags shared by every target of the tree.
option(LUMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LUMO_BUILD_BENCH "Build the benchmarks in bench/" ON)

add_compile_options(-Wall -Wextra)
# Floating-point results must not depend on the optimiser.
add_compile_options(-fno-fast-math)
# GCC collects its garbage each time a compile's memory has grown by a share
# of what it holds, from a few hundred megabytes on; a large batch (the Python
# module's, a plug-in library's) spends a tenth of its time in those passes.
# From the first gigabyte, grown to twice its size: PyLumo's batch compiles in
# 0.86 of the time and peaks at 2.0 GB where it did at 1.5; most batches never
# collect. The objects are the same.
set(LUMO_GCC_SPEED_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(LUMO_GCC_SPEED_OPTIONS --param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
  add_compile_options(${LUMO_GCC_SPEED_OPTIONS})
endif()

# Release is what the scripts build: optimised, no debug info (it costs more
# build time than the optimiser). RelWithDebInfo stays available for profiling.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# LUMO_CODE_OPTIONS: what the tree's own code is compiled with beyond the
# build type's flags; tests/ compiles test code without either (see there).
set(LUMO_CODE_OPTIONS "")
# The sanitizer tree's build type is Sanitize (Debug works too): line tables,
# which are enough for the sanitizers' stack traces, and assertions on. Being
# no Debug build, libraries' non-debug settings (Qt's QT_NO_DEBUG) are the
# normal tree's, so test code compiles alike in both (tests/CMakeLists.txt).
set(CMAKE_C_FLAGS_SANITIZE "-g1")
set(CMAKE_CXX_FLAGS_SANITIZE "-g1")
# UndefinedBehaviorSanitizer's checks trap where they fail (the test dies of
# SIGILL at the faulty instruction) unless LUMO_UBSAN_RUNTIME is on. The
# runtime's messages cost every process of the tree its library and megabytes
# of check records, all relocated at start-up and scanned by the leak check at
# exit, which on a virtual machine, where page faults are dear, doubled the
# cost of a short test. Turn it on to read what a trap found, and for the
# dynamic-type (vptr) check, which only the runtime makes.
option(LUMO_UBSAN_RUNTIME "Report undefined behaviour through the sanitizer runtime instead of a trap" OFF)
if(LUMO_SANITIZE)
  set(_lumo_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  if(NOT LUMO_UBSAN_RUNTIME)
    list(APPEND _lumo_san -fsanitize-undefined-trap-on-error)
  endif()
  set(CMAKE_C_FLAGS_DEBUG "-g1")
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
  # -Og: the optimiser's cheap passes only. It compiles in about two thirds
  # of -O1's time, and the sanitizers need no more than it gives.
  set(LUMO_CODE_OPTIONS ${_lumo_san} -Og)
  add_compile_options(${LUMO_CODE_OPTIONS})
  add_link_options(${_lumo_san})
  # Every program gets the start-up hook that maps the runtime's tables at
  # once for the leak check, and enters main through the hook that clears
  # main's dead frames and the registers when it returns, before the leak
  # check (utils/system/sanitizer_start.c). It is itself uninstrumented, so
  # a program built without the sanitizers (the static test runner) links it
  # too, and it does nothing there that matters.
  add_library(lumo_sanitizer_start OBJECT ${PROJECT_SOURCE_DIR}/utils/system/sanitizer_start.c)
  set_target_properties(lumo_sanitizer_start PROPERTIES COMPILE_OPTIONS "-O2;-Wall;-Wextra;-fno-sanitize=all")
  target_link_options(lumo_sanitizer_start INTERFACE LINKER:--wrap=main)
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:lumo_sanitizer_start>")
endif()

# LLVM's linker links in under half the default linker's CPU time; every
# target links through it where it is installed (scripts/install-deps.sh
# installs it). The compiler runs it by the name ld.lld, found as a program is
# (a test link to ask the compiler would cost more than the search). It links
# on one thread: the build runs links side by side, and a small link spent a
# third more CPU time starting and waiting on threads than it saved.
option(LUMO_LLD "Link with lld when it is installed" ON)
if(LUMO_LLD)
  find_program(LUMO_LLD_PROGRAM ld.lld)
  if(LUMO_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld LINKER:--threads=1)
  endif()
endif()

# Static libraries are archived with the symbol index written in the same
# run. Plain ar and ranlib load every plug-in in bfd-plugins, LLVM's among
# them and with it its whole library, for a tenth of a CPU-second a run;
# the compiler's own wrapper (gcc-ar) names its plug-in, and runs in a
# hundredth. The separate ranlib run goes.
foreach(_lang C CXX)
  if(CMAKE_${_lang}_COMPILER_AR)
    set(CMAKE_${_lang}_ARCHIVE_CREATE "\"${CMAKE_${_lang}_COMPILER_AR}\" qcs <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${_lang}_ARCHIVE_APPEND "\"${CMAKE_${_lang}_COMPILER_AR}\" qs <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${_lang}_ARCHIVE_FINISH "")
  endif()
endforeach()

# With clang: every target gets libFuzzer's coverage and both sanitizers, and
# the harnesses in tests/fuzz are built as libFuzzer programs as well.
option(LUMO_FUZZ "Build the fuzz harnesses over libFuzzer (clang only)" OFF)
set(LUMO_FUZZ_ENGINE OFF)
if(LUMO_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(LUMO_FUZZ_ENGINE ON)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    # The runtimes come with each program; shared libraries find them there.
    add_link_options(-fsanitize=address,undefined)
  else()
    message(WARNING "LUMO_FUZZ needs clang; the fuzz harnesses are built as replay drivers only")
  endif()
endif()

# Code that takes no outside bytes and only drives the window system (the Qt
# toolkit and its message loop) is compiled in the sanitizer tree as in the
# normal tree, so that the compiler cache hands over the normal tree's objects.
# Its tests still run in the sanitizer tree, against the sanitizers' runtime
# and the instrumented code they drive. Called at the top of such a folder.
macro(lumo_compile_as_normal_tree)
  if(LUMO_SANITIZE)
    foreach(_lang C CXX)
      set(CMAKE_${_lang}_FLAGS_SANITIZE "${CMAKE_${_lang}_FLAGS_RELEASE}")
      set(CMAKE_${_lang}_FLAGS_DEBUG "${CMAKE_${_lang}_FLAGS_RELEASE}")
    endforeach()
    get_property(_lumo_dir_options DIRECTORY PROPERTY COMPILE_OPTIONS)
    list(REMOVE_ITEM _lumo_dir_options ${LUMO_CODE_OPTIONS} -O0 ${LUMO_ASAN_CALL_CHECKS})
    if(LUMO_OFF_HOT_PATH)
      list(APPEND _lumo_dir_options -O1)
    endif()
    set_property(DIRECTORY PROPERTY COMPILE_OPTIONS ${_lumo_dir_options})
  endif()
endmacro()

# Code off the render's hot paths (the front end, the bindings, the slave
# program) is optimised at -O1 in the normal tree: it runs as fast as it needs
# to and compiles in about two thirds of -O2's time. The sanitizer tree builds
# it unoptimised, which saves a quarter of its instrumented compile and costs
# its tests little (they are bound by start-up, not by this code), and checks
# its memory accesses through the runtime's calls instead of inline: the same
# checks, in three quarters of the compile (PyLumo's batch 74 -> 56 CPU-s).
# Inline checks stay everywhere else: through calls the render's code ran its
# tests in twice the time. Called at the top of such a folder; its subfolders
# inherit it.
set(LUMO_ASAN_CALL_CHECKS --param=asan-instrumentation-with-call-threshold=0)
macro(lumo_off_hot_path)
  set(LUMO_OFF_HOT_PATH ON)
  if(LUMO_SANITIZE)
    add_compile_options(-O0 ${LUMO_ASAN_CALL_CHECKS})
  else()
    add_compile_options(-O1)
  endif()
endmacro()
