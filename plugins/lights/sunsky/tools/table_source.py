"""Prints a C++ source of the sun and sky model's constant tables: a comment,
then each array as its declaration and its literals (run the result through
clang-format)."""


def print_tables(comment, arrays):
    """comment: the file's first lines; arrays: (declaration, literals) pairs,
    e.g. ("const float cmfX[cmfCount]", ["0.00f", ...])."""
    for line in comment:
        print(f"// {line}")
    print('#include "plugins/lights/sunsky/sun_tables.h"')
    print()
    print("namespace LumoTextures {")
    for declaration, literals in arrays:
        print()
        print(f"{declaration} = {{")
        for i in range(0, len(literals), 8):
            print("    " + " ".join(f"{v}," for v in literals[i:i + 8]))
        print("};")
    print()
    print("} // namespace LumoTextures")
