# add_lumo_plugin(<Name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY dir] [EXPORTS_ENVIRONMENT])
#
# The one way a plug-in library is made: a module named lumo_<Name>.so with hidden
# visibility whose only exported symbol is getLibDesc (and, with EXPORTS_ENVIRONMENT,
# KelSequenceDataEnvironment::computeEnvironment). Static libraries it links are kept
# private to it, so every plug-in carries its own copy of the utility code.
set(LUMO_PLUGIN_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(add_lumo_plugin name)
  cmake_parse_arguments(P "EXPORTS_ENVIRONMENT" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT P_SOURCES)
    message(FATAL_ERROR "add_lumo_plugin(${name}): no SOURCES")
  endif()
  set(target lumo_${name})
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${LUMO_PLUGIN_DIR})
  endif()

  set(LUMO_EXTRA_EXPORTS "")
  if(P_EXPORTS_ENVIRONMENT)
    set(LUMO_EXTRA_EXPORTS "extern \"C++\" { KelSequenceDataEnvironment::computeEnvironment*; };")
  endif()
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  configure_file(${LUMO_PLUGIN_CMAKE_DIR}/plugin_exports.map.in ${map} @ONLY)

  add_library(${target} MODULE ${P_SOURCES})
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
  target_link_libraries(${target} PRIVATE ${P_LIBS} lumo_utils)
endfunction()
