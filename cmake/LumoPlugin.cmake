# add_lumo_plugin(<Name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir] [EXPORTS_ENVIRONMENT]
#                 [STANDARD_ALLOCATOR])
#
# The one way a plug-in library is made: a module named lumo_<Name>.so with hidden
# visibility whose only exported symbol is getLibDesc (and, with EXPORTS_ENVIRONMENT,
# TmkLumoCore::KelSequenceDataEnvironment::computeEnvironment). It links liblumo.so, the SDK glue
# (lumo_plugin_sdk) and the utility library; static libraries are kept private to it,
# so every plug-in carries its own copy of the utility code. The allocator and the
# getLibDesc export (lumo_plugin_glue) go in as objects, so they are always linked;
# with STANDARD_ALLOCATOR only the export does, and the library allocates with
# the C++ runtime's operator new (failures throw std::bad_alloc).
# Output: the build's plug-in folder; installed under lib/lumo/plugins.
set(LUMO_PLUGIN_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# One precompiled header for every plug-in library and plug-in static library
# of the tree: the standard and SDK headers each of them reads. They all
# compile with the same flags (position independent, hidden visibility), so
# one header serves them all. Named below the include roots, so that its text
# is the same in every checkout and the compiler cache shares it. Made once, at
# the top of the tree (lumo_plugin_pch_target); a folder compiled with other
# flags (test fixtures, code built unoptimised) parses the headers itself.
function(lumo_plugin_pch_target)
  set(anchor ${CMAKE_BINARY_DIR}/lumo_plugin_pch.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// Anchors the plug-ins' shared precompiled header.\n")
  endif()
  add_library(lumo_plugin_pch STATIC ${anchor})
  set_target_properties(lumo_plugin_pch PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(lumo_plugin_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(lumo_plugin_pch PRIVATE lumo_sdk_headers)
  target_precompile_headers(lumo_plugin_pch PRIVATE
    <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory> <mutex>
    <string> <vector>
    <utils/params/def_params.h> <lumo/sdk.h> <lumo/lumo_context.h> <plugins/sdk/params.h>)
  get_property(options DIRECTORY PROPERTY COMPILE_OPTIONS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set_property(GLOBAL PROPERTY LUMO_PLUGIN_PCH_FLAGS "${options}|${CMAKE_CXX_FLAGS_${config}}")
endfunction()

function(_lumo_plugin_pch target)
  get_property(want GLOBAL PROPERTY LUMO_PLUGIN_PCH_FLAGS)
  get_property(options DIRECTORY PROPERTY COMPILE_OPTIONS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(TARGET lumo_plugin_pch AND "${options}|${CMAKE_CXX_FLAGS_${config}}" STREQUAL "${want}")
    target_precompile_headers(${target} REUSE_FROM lumo_plugin_pch)
  endif()
endfunction()

function(add_lumo_plugin name)
  cmake_parse_arguments(P "EXPORTS_ENVIRONMENT;STANDARD_ALLOCATOR" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT P_SOURCES)
    message(FATAL_ERROR "add_lumo_plugin(${name}): no SOURCES")
  endif()
  set(target lumo_${name})
  # What the plug-in folder gets is installed; test fixtures are not.
  set(installed OFF)
  if(NOT P_OUTPUT_DIRECTORY AND NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/tests/")
    set(installed ON)
  endif()
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${LUMO_PLUGIN_DIR})
  endif()

  set(LUMO_EXTRA_EXPORTS "")
  if(P_EXPORTS_ENVIRONMENT)
    set(LUMO_EXTRA_EXPORTS "extern \"C++\" { TmkLumoCore::KelSequenceDataEnvironment::computeEnvironment*; };")
  endif()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  configure_file(${LUMO_PLUGIN_CMAKE_DIR}/plugin_exports.map.in ${map} @ONLY)

  add_library(${target} MODULE ${P_SOURCES})
  _lumo_plugin_pch(${target})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    LINK_DEPENDS ${map})
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${map} -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  set(glue lumo_plugin_glue)
  if(P_STANDARD_ALLOCATOR)
    set(glue lumo_plugin_glue_export)
  endif()
  target_link_libraries(${target} PRIVATE ${P_LIBS} ${glue} lumo_plugin_sdk lumo lumo_utils)
  if(P_EXPORTS_ENVIRONMENT)
    # The one compiled definition of the environment operation, linked as objects.
    target_link_libraries(${target} PRIVATE lumo_environment_obj)
  endif()
  # Installed in <prefix>/lib/lumo/plugins, beside nothing of the build tree:
  # the core library is found two folders up.
  if(installed)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/../..")
    install(TARGETS ${target} LIBRARY DESTINATION lib/lumo/plugins)
  endif()
  set_property(GLOBAL APPEND PROPERTY LUMO_PLUGIN_TARGETS ${target})
  if(P_EXPORTS_ENVIRONMENT)
    set_property(GLOBAL APPEND PROPERTY LUMO_ENVIRONMENT_PLUGIN_TARGETS ${target})
  endif()
endfunction()

# add_lumo_static(<name> SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
#
# The one way a plug-in family's shared code (plugins/<family>/base/) or a
# library's own static part is made: a static, position independent library
# with hidden visibility, so that each plug-in library linking it keeps its
# copy private. LIBS are passed on to whatever links it, PRIVATE_LIBS are its
# own.
function(add_lumo_static name)
  cmake_parse_arguments(S "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT S_SOURCES)
    message(FATAL_ERROR "add_lumo_static(${name}): no SOURCES")
  endif()
  add_library(${name} STATIC ${S_SOURCES})
  _lumo_plugin_pch(${name})
  set_target_properties(${name} PROPERTIES
    POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${S_LIBS} lumo_sdk_headers PRIVATE ${S_PRIVATE_LIBS})
endfunction()

# lumo_write_plugin_list(<file> [FAMILIES]): after every directory is
# configured, writes one line per add_lumo_plugin library, "plain <path>" or
# "environment <path>" (built with EXPORTS_ENVIRONMENT), for tests that check
# the libraries; with FAMILIES, "<family> <path>" for each library of
# plugins/<family>/ (the plug-in reference's pages).
function(lumo_write_plugin_list file)
  # Arguments of a deferred call are read when it runs: pass them as text.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _lumo_write_plugin_list [[${file}]] ${ARGN})")
endfunction()

function(_lumo_write_plugin_list file)
  get_property(plugins GLOBAL PROPERTY LUMO_PLUGIN_TARGETS)
  get_property(environment GLOBAL PROPERTY LUMO_ENVIRONMENT_PLUGIN_TARGETS)
  set(lines "")
  foreach(t IN LISTS plugins)
    if(ARGN STREQUAL "FAMILIES")
      get_target_property(dir ${t} SOURCE_DIR)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/plugins ${dir})
      if(rel MATCHES "^\\.\\." OR NOT rel MATCHES "/")
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" kind "${rel}")
    else()
      set(kind plain)
      if(t IN_LIST environment)
        set(kind environment)
      endif()
    endif()
    string(APPEND lines "${kind} $<TARGET_FILE:${t}>\n")
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${lines}")
endfunction()
