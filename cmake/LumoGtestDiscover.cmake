# Read by CTest before it runs the tests of a folder (lumo_discover_gtest in
# LumoTesting.cmake sets the variables): lists the cases of a GoogleTest
# program, whenever the program is newer than the list, and adds one CTest
# test a case. The cases run in batches: a batch's test, a fixture of its
# cases' tests, starts the program once for all of them, and each case's test
# reports its result (tests/support/gtest_case.c runs both kinds). A case
# whose batch gives no result it can trust runs on its own.
#
# LUMO_GTEST_SETTINGS     the file that sets these
# LUMO_GTEST_TARGET       the program's target name
# LUMO_GTEST_PROGRAM      the program
# LUMO_GTEST_RUNNER       lumo_gtest_case
# LUMO_GTEST_FOLDER       where the batches keep their case lists and results
# LUMO_GTEST_TESTS        the generated list of tests, included here
# LUMO_GTEST_ENVIRONMENT  the tests' environment
# LUMO_GTEST_DIRECTORY    the tests' working directory
# LUMO_GTEST_BATCH        cases a batch, at most (0: every case alone)
# LUMO_GTEST_ALONE        regular expressions of cases that run in a process of their own

# Writes a file whole or not at all: another CTest run in the same tree may
# be reading it while this one writes (two runs at once list the cases anew
# after a build), and a reader must never see half a list.
function(lumo_write_whole path text)
  string(RANDOM LENGTH 12 tag)
  file(WRITE "${path}.${tag}.part" "${text}")
  file(RENAME "${path}.${tag}.part" "${path}")
endfunction()

if(NOT EXISTS "${LUMO_GTEST_PROGRAM}")
  add_test("${LUMO_GTEST_TARGET}_NOT_BUILT" "${LUMO_GTEST_PROGRAM}")
  return()
endif()

if(NOT EXISTS "${LUMO_GTEST_TESTS}" OR "${LUMO_GTEST_PROGRAM}" IS_NEWER_THAN "${LUMO_GTEST_TESTS}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${LUMO_GTEST_TESTS}"
   OR "${LUMO_GTEST_SETTINGS}" IS_NEWER_THAN "${LUMO_GTEST_TESTS}")
  execute_process(
    COMMAND "${LUMO_GTEST_PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${LUMO_GTEST_DIRECTORY}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Listing the cases of ${LUMO_GTEST_PROGRAM} failed (${status}):\n${listing}\n${errors}")
  endif()

  # Only the first word of a line counts; the rest (a parameter's value) may
  # hold characters that CMake's lists take apart.
  string(REGEX REPLACE "[][;\\\\]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(cases "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+\\.)( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ #]+)( .*)?$" AND NOT suite STREQUAL "")
      list(APPEND cases "${suite}${CMAKE_MATCH_1}")
    endif()
  endforeach()

  # What every case's test and every batch's test share.
  set(where " ENVIRONMENT [==[${LUMO_GTEST_ENVIRONMENT}]==] WORKING_DIRECTORY [==[${LUMO_GTEST_DIRECTORY}]==]")
  set(skip " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  if(LUMO_GTEST_BATCH LESS 1)
    set(LUMO_GTEST_ALONE ".*")
  endif()

  set(script "")
  set(batched "")
  foreach(name IN LISTS cases)
    set(alone OFF)
    foreach(pattern IN LISTS LUMO_GTEST_ALONE)
      if(name MATCHES "${pattern}")
        set(alone ON)
      endif()
    endforeach()
    if(alone)
      string(APPEND script
        "add_test([==[${name}]==] [==[${LUMO_GTEST_PROGRAM}]==] [==[--gtest_filter=${name}]==] --gtest_also_run_disabled_tests)\n"
        "set_tests_properties([==[${name}]==] PROPERTIES${skip}${where})\n")
    else()
      list(APPEND batched "${name}")
    endif()
  endforeach()

  # As many batches as LUMO_GTEST_BATCH asks for, of as even sizes as can be.
  list(LENGTH batched count)
  if(count GREATER 0)
    math(EXPR batches "(${count} + ${LUMO_GTEST_BATCH} - 1) / ${LUMO_GTEST_BATCH}")
    math(EXPR base "${count} / ${batches}")
    math(EXPR longer "${count} % ${batches}")
  endif()
  set(batch 0)
  set(in_batch 0)
  set(names "")
  foreach(name IN LISTS batched)
    if(in_batch EQUAL 0)
      # The first batches take one case more where the cases do not divide evenly.
      set(size ${base})
      if(batch LESS longer)
        math(EXPR size "${base} + 1")
      endif()
      set(folder "${LUMO_GTEST_FOLDER}/${batch}")
      set(fixture "${LUMO_GTEST_TARGET}/${batch}")
      string(APPEND script
        "add_test([==[${LUMO_GTEST_TARGET}:batch${batch}]==] [==[${LUMO_GTEST_RUNNER}]==] batch [==[${folder}]==] [==[${LUMO_GTEST_PROGRAM}]==])\n"
        "set_tests_properties([==[${LUMO_GTEST_TARGET}:batch${batch}]==] PROPERTIES"
        " FIXTURES_SETUP [==[${fixture}]==]${where})\n")
    endif()
    string(APPEND names "${name}\n")
    string(APPEND script
      "add_test([==[${name}]==] [==[${LUMO_GTEST_RUNNER}]==] case [==[${folder}]==] [==[${name}]==] [==[${LUMO_GTEST_PROGRAM}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES FIXTURES_REQUIRED [==[${fixture}]==]${skip}${where})\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL size)
      lumo_write_whole("${folder}/cases" "${names}")
      set(names "")
      set(in_batch 0)
      math(EXPR batch "${batch} + 1")
    endif()
  endforeach()
  lumo_write_whole("${LUMO_GTEST_TESTS}" "${script}")
endif()

include("${LUMO_GTEST_TESTS}")
