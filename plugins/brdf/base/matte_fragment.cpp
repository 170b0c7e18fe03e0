// The matte channel record and its manager.
#include "plugins/brdf/base/matte_fragment.h"

#include <cstring>

#include "lumo/render_channel.h"

namespace LUtils {

// Keeps two colour channels per record and lends records from a fixed array used as a stack. Reads
// and writes by kind go through valuePointer, whose null makes other kinds do nothing.
// deleteFragment lowers the count without looking at its argument, so records must come back in
// the reverse order of their taking.
void MatteFragment::accumulate(Fragment *other, const Color &weight, int) {
  auto *m = dynamic_cast<MatteFragment *>(other);
  if (!m) return;
  reflection += m->reflection * weight;
  refraction += m->refraction * weight;
}

void MatteFragment::scale(const Color &factor, int) {
  reflection *= factor;
  refraction *= factor;
}

void *MatteFragment::valuePointer(int kind) {
  if (kind == aliasReflection) return &reflection;
  if (kind == aliasRefraction) return &refraction;
  return nullptr;
}

void MatteFragment::getValue(int kind, void *out) {
  if (void *p = valuePointer(kind))
    if (out) std::memcpy(out, p, sizeof(Color));
}

void MatteFragment::setValue(int kind, const void *value) {
  auto *p = static_cast<Color *>(valuePointer(kind));
  if (!p || !value) return;
  Color c;
  std::memcpy(&c, value, sizeof c);
  *p += c;
}

void MatteFragment::totals(AColor *out) {
  if (out) *out = AColor(Color(0.0f), 0.0f);
}

Fragment *MatteFragmentManager::newFragment() {
  if (used >= capacity) return nullptr;
  MatteFragment &f = fragments[used++];
  // The slot may still hold channels from an earlier use, and later writes add to them.
  f.reset(1);
  f.tag = 0;
  f.next = nullptr;
  return &f;
}

void MatteFragmentManager::deleteFragment(Fragment *) {
  if (used > 0) --used;
}

} // namespace LUtils
