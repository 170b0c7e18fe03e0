# Compiler flags shared by every target of the tree.
option(LUMO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_compile_options(-Wall -Wextra)
# Floating-point results must not depend on the optimiser.
add_compile_options(-fno-fast-math)

if(LUMO_SANITIZE)
  set(_lumo_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_lumo_san} -O1)
  add_link_options(${_lumo_san})
endif()
