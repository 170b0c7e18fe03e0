# Unity builds: every target's C++ sources are compiled in batches, so the
# standard library, the SDK headers and GoogleTest are parsed once a batch
# instead of once a file. A batch holds the sources of one folder only (a
# static library's folder is its unit of linking, and a change rebuilds only
# its neighbours), in the order the target lists them, up to
# LUMO_UNITY_BATCH_BYTES of source text or LUMO_UNITY_BATCH_FILES files; a
# test program's batches take its sources from every folder, twice as many.
#
# The batch files are written here rather than by CMake's own unity build:
# they include their sources by the path below the source root, so the same
# batch in two checkouts is the same text and the compiler cache (which maps
# the checkout's root away) shares their objects.
#
# It is applied once, after every folder is configured, to every target of the
# tree; nothing needs to ask for it. A target whose sources cannot share a
# translation unit says so with the target property LUMO_NO_UNITY, a single
# source with SKIP_UNITY_BUILD_INCLUSION. A target whose sources are each
# heavy to compile (template bindings) sets LUMO_UNITY_BATCH_FILES lower, so
# that its batches compile side by side instead of one after another.
option(LUMO_UNITY_BUILD "Compile sources in per-folder batches" ON)
set(LUMO_UNITY_BATCH_BYTES 120000 CACHE STRING "Largest amount of source text in one unity batch")
set(LUMO_UNITY_BATCH_FILES 12 CACHE STRING "Largest number of sources in one unity batch")
# Larger batches parse the headers they share fewer times, for less CPU time
# in all, but compile one after another what smaller batches compile side by
# side. The test job, whose budget is CPU time, turns this on
# (scripts/run-tests.sh): every batch of the tree's own code may hold four
# times the sources, and a target's own lower count is left aside (PyLumo's
# fifteen sources: 49 CPU-s in one batch against 70 in four). Test code keeps
# its batches, whose objects both trees share through the compiler cache.
option(LUMO_UNITY_LARGE_BATCHES "Unity batches of four times the sources, for the least CPU time" OFF)

function(_lumo_unity_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lumo_unity_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Writes one batch file; its members leave the target's compile list.
function(_lumo_unity_write target dir name members)
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(text "// Unity batch of ${target}: the sources of one folder, compiled together.\n")
  foreach(path IN LISTS members)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    string(APPEND text "#include \"${rel}\"\n")
  endforeach()
  set(batch ${dir}/${name}.cpp)
  file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
  set(_lumo_unity_batched ${_lumo_unity_batched} ${members} PARENT_SCOPE)
  set(_lumo_unity_batches ${_lumo_unity_batches} ${batch} PARENT_SCOPE)
endfunction()

function(_lumo_unity_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  if(NOT sources)
    return()
  endif()
  set(max_bytes ${LUMO_UNITY_BATCH_BYTES})
  set(max_files ${LUMO_UNITY_BATCH_FILES})
  get_target_property(own_files ${target} LUMO_UNITY_BATCH_FILES)
  get_target_property(test_code ${target} LUMO_TEST_CODE)
  if(LUMO_UNITY_LARGE_BATCHES AND NOT test_code)
    math(EXPR max_bytes "${max_bytes} * 4")
    math(EXPR max_files "${max_files} * 4")
  elseif(own_files)
    set(max_files ${own_files})
  endif()
  if(test_code)
    # Test code is unoptimised and changes a case at a time: larger batches.
    math(EXPR max_bytes "${max_bytes} * 2")
    math(EXPR max_files "${max_files} * 2")
  endif()
  set(out_dir ${binary_dir}/${target}.unity)
  set(keys "")
  set(_lumo_unity_batched "")
  set(_lumo_unity_batches "")
  set(kept "")
  foreach(src IN LISTS sources)
    if(src MATCHES "^\\$<")
      list(APPEND kept ${src})
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${target_dir})
    list(APPEND kept ${path})
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" at)
    if(NOT at EQUAL 0 OR NOT EXISTS ${path})
      continue() # generated at build time: compiled on its own
    endif()
    get_source_file_property(alone ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      continue()
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    file(RELATIVE_PATH rel_folder ${PROJECT_SOURCE_DIR} ${folder})
    if(test_code)
      # A test program is linked whole, so its batches may span its folders.
      string(MAKE_C_IDENTIFIER "${target}" key)
    else()
      string(MAKE_C_IDENTIFIER "${rel_folder}" key)
    endif()
    if(NOT DEFINED _bytes_${key})
      set(_bytes_${key} 0)
      set(_batch_${key} 0)
      set(_members_${key} "")
      list(APPEND keys ${key})
    endif()
    file(SIZE ${path} size)
    math(EXPR bytes "${_bytes_${key}} + ${size}")
    list(LENGTH _members_${key} files)
    if(files GREATER 0 AND (bytes GREATER max_bytes OR files GREATER_EQUAL max_files))
      _lumo_unity_write(${target} ${out_dir} "${key}_${_batch_${key}}" "${_members_${key}}")
      math(EXPR _batch_${key} "${_batch_${key}} + 1")
      set(bytes ${size})
      set(_members_${key} "")
    endif()
    set(_bytes_${key} ${bytes})
    list(APPEND _members_${key} ${path})
  endforeach()
  foreach(key IN LISTS keys)
    _lumo_unity_write(${target} ${out_dir} "${key}_${_batch_${key}}" "${_members_${key}}")
  endforeach()
  if(NOT _lumo_unity_batches)
    return()
  endif()
  # A source may belong to several targets, so the batched ones leave this
  # target's list rather than being marked for every target.
  list(REMOVE_ITEM kept ${_lumo_unity_batched})
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${_lumo_unity_batches})
  # The batches include their sources by the path below the root. To the
  # compiler an included source is a header, so it would warn of every class
  # there built on a file-local one (test fixtures, say).
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endfunction()

function(_lumo_unity_apply)
  _lumo_unity_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(skip ${target} LUMO_NO_UNITY)
    if(NOT skip)
      _lumo_unity_target(${target})
    endif()
  endforeach()
endfunction()

if(LUMO_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _lumo_unity_apply)
endif()
