# The layering check, run by CTest (cmake -DROOT=<source root> -P this file):
# utils/ includes nothing of ours, core/ only utils/, the plug-ins the core's
# SDK headers, utils/ and plugins/, the scene model utils/ and the SDK headers
# (its settings records are the core's structures); the render
# loop reaches the transport only through its bucket-source interface; the
# SDK headers have one include root ("lumo/..."). Every include that breaks a
# rule is printed, and the check fails.
if(NOT ROOT)
  message(FATAL_ERROR "check_layers.cmake: pass -DROOT=<source root>")
endif()

set(_broken 0)
# _lumo_forbid(<folder> <prefix>...): no source below folder includes a
# header whose root-relative path starts with one of the prefixes.
function(_lumo_forbid folder)
  file(GLOB_RECURSE files LIST_DIRECTORIES false
    ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.cc ${ROOT}/${folder}/*.cpp)
  list(JOIN ARGN "|" alternatives)
  set(pattern "^[ \t]*#[ \t]*include[ \t]*\"(${alternatives})")
  foreach(f IN LISTS files)
    file(STRINGS ${f} hits REGEX "${pattern}")
    foreach(line IN LISTS hits)
      file(RELATIVE_PATH rel ${ROOT} ${f})
      message(STATUS "${rel}: ${line}")
      set(_broken 1)
    endforeach()
  endforeach()
  set(_broken ${_broken} PARENT_SCOPE)
endfunction()

_lumo_forbid(utils core lumo/ plugins frontend python bindings scenemodel tests)
_lumo_forbid(scenemodel core plugins frontend python bindings tests)
_lumo_forbid(core plugins frontend python bindings scenemodel tests)
_lumo_forbid(plugins core/src frontend python bindings scenemodel tests)
_lumo_forbid(core/src/render core/src/transport)
foreach(folder core plugins frontend python bindings examples bench tests tools)
  _lumo_forbid(${folder} core/include/)
endforeach()

if(_broken)
  message(FATAL_ERROR "includes that point up the layers (listed above)")
endif()
message(STATUS "layers point one way")
