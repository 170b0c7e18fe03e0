"""Writes GUIHandlerStub, a GUIHandler whose every operation does nothing and
answers zero, from the interface header itself, so that it follows the
interface as it grows."""
import re
import sys

header, out = sys.argv[1], sys.argv[2]
text = open(header, encoding="utf-8").read()
body = text[text.index("class GUIHandler {"):]
# Comments out, and a match never runs across a function with a body (the
# reserved slots): each pure virtual function alone.
body = re.sub(r"//[^\n]*", "", body)
methods = []
for m in re.finditer(r"virtual\s+([^;{}]*?)\)\s*=\s*0\s*;", body, re.S):
    decl = " ".join(m.group(1).split()) + ")"
    returns_void = decl.startswith("void ") and not decl.startswith("void *")
    methods.append("  %s override { %s}" % (decl, "" if returns_void else "return {}; "))
with open(out, "w", encoding="utf-8") as f:
    f.write("// Generated from %s.\n#pragma once\n\n" % header.rsplit("/", 1)[-1])
    f.write('#include "lumo/gui/gui_handler.h"\n\n')
    f.write('#pragma GCC diagnostic ignored "-Wunused-parameter"\n\n')
    f.write("class GUIHandlerStub : public GUIHandler {\npublic:\n")
    f.write("\n".join(methods))
    f.write("\n};\n")
