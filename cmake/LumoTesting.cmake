# Test helpers: GoogleTest executables and pytest suites, all run through CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# The address sanitizer records the stack of every allocation and free for its
# reports; at the default depth of 30 frames the unwinding and the stack store
# cost a fifth of a heavily allocating sanitizer test's CPU time. Eight frames
# name the caller well enough; every check stays as it is, only the allocation
# and free stacks printed in a report are shorter. Each test, suite or script
# that sets its own ASAN_OPTIONS takes this too, except the programs whose
# leak check leans on suppressions by module or function (the embedded
# interpreter's and the window libraries' leftovers): a suppression sees only
# the recorded frames, so they keep the full depth. The quarantine keeps its
# default size: a smaller one would save a little more, but hands freed
# blocks out again sooner, and a late use after free would go unseen.
set(LUMO_ASAN_STACKS "malloc_context_size=8")
set(LUMO_TEST_ENV "ASAN_OPTIONS=detect_leaks=1:${LUMO_ASAN_STACKS}" "UBSAN_OPTIONS=print_stacktrace=1")
# For the programs that read damaged image files through OpenImageIO: its
# leftovers are suppressed by module. Its frames (built without frame
# pointers) show only to the slow unwinder, which a test asks for
# (ASAN_OPTIONS fast_unwind_on_malloc=0) in the processes that read them.
set(LUMO_IMAGE_CODEC_LEAK_ENV
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/image_codec_leaks.supp:symbolize=0")

# lumo_add_gtest(<name> SOURCES ... [LIBS ...] [OPTIMIZED] [ALONE <regex>...])
# Test code is built with the test folders' flags (tests/CMakeLists.txt:
# unoptimised, no debug info, -fPIC as Qt's targets ask for it); the libraries
# under test keep their tree's. OPTIMIZED compiles the test's own code at -O2,
# for tests that do heavy reference computations. The others share one
# precompiled header of the headers most tests include
# (tests/support/test_pch.h), made once per tree with the same flags.
set(LUMO_TEST_PCH_HEADER ${PROJECT_SOURCE_DIR}/tests/support/test_pch.h)

# GCC's: made by a small executable built with the test folders' flags (a
# compiler that finds the flags differ parses the header itself). Named below
# the include root, not by absolute path, so that the header is the same text
# in every checkout and the compiler cache shares it.
function(_lumo_gtest_pch)
  if(TARGET lumo_gtest_pch)
    return()
  endif()
  set(anchor ${CMAKE_BINARY_DIR}/lumo_gtest_pch.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// Anchors the shared precompiled GoogleTest header.\n")
  endif()
  add_executable(lumo_gtest_pch ${anchor})
  target_link_libraries(lumo_gtest_pch PRIVATE lumo_gtest_main)
  target_include_directories(lumo_gtest_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(lumo_gtest_pch PRIVATE lumo_sdk_headers)
  target_precompile_headers(lumo_gtest_pch PRIVATE <tests/support/test_pch.h>)
  set_target_properties(lumo_gtest_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# Clang's, for test code compiled by clang++: CMake's own precompiled header
# records the build tree (the folder it was compiled in, the one it was written
# to and the path of the header CMake writes there), so the test objects of
# the sanitizer tree would all differ from the normal tree's and miss the
# cache. This one is compiled from the source tree's header, in the checkout's
# root, to standard output: the same file in both trees, and the objects made
# with it are the same too. Its templates are instantiated once in it
# (-fpch-instantiate-templates). With it a test batch compiles in 0.45 to 0.65
# of the time.
set(LUMO_TEST_PCH tests/lumo_test_pch.pch)
function(_lumo_clang_test_pch)
  if(TARGET lumo_test_pch)
    return()
  endif()
  set(pch ${CMAKE_BINARY_DIR}/${LUMO_TEST_PCH})
  set(defs $<TARGET_PROPERTY:lumo_gtest_main,INTERFACE_COMPILE_DEFINITIONS>)
  set(options $<TARGET_PROPERTY:lumo_gtest_main,INTERFACE_COMPILE_OPTIONS>)
  # The flags of the test folders that the compiler checks a precompiled
  # header against (language, position independence, optimisation, the
  # GoogleTest defines); warnings it does not check.
  add_custom_command(OUTPUT ${pch}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/compile_to_stdout.sh ${pch} ${PROJECT_SOURCE_DIR}
            ${LUMO_TEST_CLANGXX} -std=c++17 -fPIC -O0 -g0 -fno-fast-math
            "$<$<BOOL:${defs}>:-D$<JOIN:${defs},;-D>>" ${options}
            "-I$<JOIN:$<TARGET_PROPERTY:lumo_sdk_headers,INTERFACE_INCLUDE_DIRECTORIES>,;-I>"
            -Xclang -fno-pch-timestamp -fpch-instantiate-templates
            -MD -MF ${pch}.d -MT ${LUMO_TEST_PCH} -x c++-header ${LUMO_TEST_PCH_HEADER}
    DEPFILE ${pch}.d
    DEPENDS ${LUMO_TEST_PCH_HEADER} ${PROJECT_SOURCE_DIR}/cmake/compile_to_stdout.sh
    COMMENT "Precompiling the tests' headers"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_custom_target(lumo_test_pch DEPENDS ${pch})
  # Applied to each source once the unity batches are made (the unity pass
  # was deferred first, so it runs first).
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _lumo_clang_test_pch_apply)
endfunction()

# Every C++ source of the test programs that use the header includes it first,
# but those marked SKIP_PRECOMPILE_HEADERS (the optimised reference code).
function(_lumo_clang_test_pch_apply)
  get_property(targets GLOBAL PROPERTY LUMO_TEST_PCH_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
      if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_source_file_property(skip ${src} TARGET_DIRECTORY ${target} SKIP_PRECOMPILE_HEADERS)
      if(NOT skip)
        set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -include-pch ${LUMO_TEST_PCH})
        set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/${LUMO_TEST_PCH})
      endif()
    endforeach()
  endforeach()
endfunction()

function(lumo_add_gtest name)
  cmake_parse_arguments(T "OPTIMIZED" "" "SOURCES;LIBS;ALONE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} lumo_gtest_main)
  if(T_OPTIMIZED)
    # Optimised alike in every tree, so the sanitizer tree shares the object.
    target_compile_options(${name} PRIVATE -O2)
  elseif(LUMO_TEST_CXX_LAUNCHER)
    # Named by its path relative to the build tree (where the build tool
    # compiles), the same text in both trees.
    _lumo_clang_test_pch()
    add_dependencies(${name} lumo_test_pch)
    set_property(GLOBAL APPEND PROPERTY LUMO_TEST_PCH_TARGETS ${name})
  else()
    _lumo_gtest_pch()
    target_precompile_headers(${name} REUSE_FROM lumo_gtest_pch)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests LUMO_TEST_CODE ON)
  lumo_discover_gtest(${name} ENVIRONMENT ${LUMO_TEST_ENV} ALONE ${T_ALONE})
endfunction()

# lumo_discover_gtest(<target> [ENVIRONMENT VAR=value ...] [ALONE <regex>...])
# One CTest test for each case of a GoogleTest program linked with
# lumo_gtest_main, listed when CTest starts (cmake/LumoGtestDiscover.cmake).
# Its cases run in batches of at most LUMO_GTEST_BATCH, a process a batch,
# each case still a test of its own with its own outcome and output. A case
# whose batch crashed, or ended with an error found at exit such as a leak,
# runs again in a process of its own. Cases that ALONE matches always run in
# a process of their own: those that leave the process in a state that other
# cases must not meet.
set(LUMO_GTEST_BATCH 40 CACHE STRING "Cases of a test program run in one process, at most (0: one process a case)")
function(lumo_discover_gtest target)
  cmake_parse_arguments(T "" "" "ENVIRONMENT;ALONE" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(LUMO_GTEST_SETTINGS [==[${include_file}]==])
set(LUMO_GTEST_TARGET [==[${target}]==])
set(LUMO_GTEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(LUMO_GTEST_RUNNER [==[$<TARGET_FILE:lumo_gtest_case>]==])
set(LUMO_GTEST_FOLDER [==[${CMAKE_BINARY_DIR}/tests/batches/${target}]==])
set(LUMO_GTEST_TESTS [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake]==])
set(LUMO_GTEST_ENVIRONMENT [==[${T_ENVIRONMENT}]==])
set(LUMO_GTEST_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(LUMO_GTEST_BATCH [==[${LUMO_GTEST_BATCH}]==])
set(LUMO_GTEST_ALONE [==[${T_ALONE}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/LumoGtestDiscover.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
  add_dependencies(${target} lumo_gtest_case)
endfunction()

# lumo_test_paths(<target> <MACRO> <path> [<MACRO> <path> ...])
# Gives a test the places it reads (plug-in folders, libraries, fixtures) as
# macros holding the path relative to the build tree's root; the test makes
# them absolute with LumoTest::inBuild (tests/support/build_paths.h). An
# absolute path compiled into a test would make its object differ in every
# checkout, so the compiler cache could not share it. A path may be a
# generator expression such as $<TARGET_FILE:lumo_Name>.
function(lumo_test_paths target)
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} macro)
    list(GET args ${j} path)
    target_compile_definitions(${target} PRIVATE
      "${macro}=\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\"")
  endforeach()
endfunction()

# lumo_add_pytest(<name> FILES ... [ENV VAR=value ...] [DEPENDS targets...])
# Runs pytest over the given files; ENV passes paths of built programs to the tests.
# Each suite keeps its temporary folders in a base folder of its own: pytest's
# shared default prunes the folders of other sessions, which breaks suites
# that run side by side.
function(lumo_add_pytest name)
  cmake_parse_arguments(T "" "" "FILES;ENV;DEPENDS" ${ARGN})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/pytest-tmp)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider --basetemp=${CMAKE_BINARY_DIR}/pytest-tmp/${name}
            ${T_FILES}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  # The suites keep Python's bytecode and pytest's rewritten test modules
  # beside the sources (__pycache__, which git ignores), as Python does by
  # default, even where the environment turns that off: otherwise each suite
  # compiles and rewrites its test modules anew, over a third of the start of
  # a large one.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${LUMO_TEST_ENV};PYTHONDONTWRITEBYTECODE=;${T_ENV}")
endfunction()
