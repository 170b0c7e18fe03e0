# What the tree builds against, found once here for every folder: each search
# runs programs (the interpreter, wx-config) and test compiles, and a second
# search in another folder would run them again.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
# OpenImageIO, for the image codec module, by its library and header alone:
# the package's own CMake file names include folders of libraries it was
# built with (OpenCV's) that its development package does not install.
find_library(LUMO_OIIO_LIBRARY OpenImageIO REQUIRED)
find_library(LUMO_OIIO_UTIL_LIBRARY OpenImageIO_Util REQUIRED)
find_path(LUMO_OIIO_INCLUDE_DIR OpenImageIO/imageio.h REQUIRED)
add_library(LumoOpenImageIO INTERFACE)
target_link_libraries(LumoOpenImageIO INTERFACE ${LUMO_OIIO_LIBRARY} ${LUMO_OIIO_UTIL_LIBRARY})
target_include_directories(LumoOpenImageIO SYSTEM INTERFACE ${LUMO_OIIO_INCLUDE_DIR})
# The interpreter's searches ask it for its settings through distutils, five
# times; setuptools' replacement of distutils, which the interpreter loads by
# default, takes half a CPU-second a run, the standard library's a twentieth.
# The settings are the same; this holds for the searches of the configure only.
set(ENV{SETUPTOOLS_USE_DISTUTILS} stdlib)
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module Development.Embed)
find_package(pybind11 CONFIG REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)

# wxWidgets 3.2 (core and base), as wx-config reports it: the include folders
# and defines in wxWidgets_INCLUDE_DIRS and wxWidgets_DEFINITIONS, the link
# flags and libraries in wxWidgets_LIBRARIES. CMake's own search runs the
# wx-config script a dozen times (a fifth of a CPU-second each) to choose
# among builds this tree never asks for; one run, which prints the compile
# flags on one line and the link flags on the next, gives all of it.
find_program(LUMO_WX_CONFIG wx-config REQUIRED)
execute_process(COMMAND ${LUMO_WX_CONFIG} --version=3.2 --cxxflags --libs core,base
  OUTPUT_VARIABLE _lumo_wx RESULT_VARIABLE _lumo_wx_result ERROR_QUIET)
string(REPLACE "\n" ";" _lumo_wx "${_lumo_wx}")
list(LENGTH _lumo_wx _lumo_wx_lines)
if(NOT _lumo_wx_result EQUAL 0 OR _lumo_wx_lines LESS 2)
  message(FATAL_ERROR "wx-config found no wxWidgets 3.2 with core and base (${LUMO_WX_CONFIG})")
endif()
list(GET _lumo_wx 0 _lumo_wx_cflags)
list(GET _lumo_wx 1 _lumo_wx_libs)
separate_arguments(_lumo_wx_cflags UNIX_COMMAND "${_lumo_wx_cflags}")
separate_arguments(wxWidgets_LIBRARIES UNIX_COMMAND "${_lumo_wx_libs}")
set(wxWidgets_INCLUDE_DIRS "")
set(wxWidgets_DEFINITIONS "")
foreach(_flag IN LISTS _lumo_wx_cflags)
  if(_flag MATCHES "^-I(.+)")
    list(APPEND wxWidgets_INCLUDE_DIRS "${CMAKE_MATCH_1}")
  elseif(_flag MATCHES "^-D(.+)")
    list(APPEND wxWidgets_DEFINITIONS "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Xlib, for the one program that talks to the X server itself (X11::X11).
# CMake's search for X11 test-compiles for a dozen other X libraries first.
find_library(LUMO_X11_LIBRARY X11 REQUIRED)
find_path(LUMO_X11_INCLUDE_DIR X11/Xlib.h REQUIRED)
add_library(X11::X11 UNKNOWN IMPORTED)
set_target_properties(X11::X11 PROPERTIES
  IMPORTED_LOCATION ${LUMO_X11_LIBRARY} INTERFACE_INCLUDE_DIRECTORIES ${LUMO_X11_INCLUDE_DIR})
