# What the tree builds against, found once here for every folder: each search
# runs programs (the interpreter, wx-config) and test compiles, and a second
# search in another folder would run them again.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module Development.Embed)
find_package(pybind11 CONFIG REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Test)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
find_package(X11 REQUIRED)
