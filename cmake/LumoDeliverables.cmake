# lumo_add_deliverables_target(<name> EXCLUDE <folder>...)
#
# One target that builds what a user runs (the libraries, the plug-ins, the
# Python and Ruby modules, the programs) and nothing of the folders excluded
# (tests/, bench/): `cmake --build build --target <name>` is what the main job
# builds. Every target made below the source root outside those folders is a
# dependency, so a new deliverable needs no line here. Called at the end of the
# top-level CMakeLists.txt, when every folder is configured.
function(_lumo_collect_targets dir excluded out)
  foreach(skip IN LISTS excluded)
    if(dir STREQUAL skip)
      return()
    endif()
  endforeach()
  get_property(made DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found ${${out}})
  foreach(t IN LISTS made)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _lumo_collect_targets(${sub} "${excluded}" found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# With LIST <file>, writes one line a target, "<name> <type> <folder>", the
# folder relative to the source root (the source tree's page is checked
# against it).
function(lumo_add_deliverables_target name)
  cmake_parse_arguments(D "" "LIST" "EXCLUDE" ${ARGN})
  set(excluded)
  foreach(folder IN LISTS D_EXCLUDE)
    list(APPEND excluded ${PROJECT_SOURCE_DIR}/${folder})
  endforeach()
  set(targets)
  _lumo_collect_targets(${PROJECT_SOURCE_DIR} "${excluded}" targets)
  add_custom_target(${name})
  add_dependencies(${name} ${targets})
  if(D_LIST)
    set(lines "")
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      get_target_property(dir ${t} SOURCE_DIR)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
      string(APPEND lines "${t} ${type} ${rel}\n")
    endforeach()
    file(WRITE ${D_LIST} "${lines}")
  endif()
endfunction()
