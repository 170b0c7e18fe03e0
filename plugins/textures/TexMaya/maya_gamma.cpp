// Per-channel gamma and its corner bounds.
#include "plugins/textures/TexMaya/maya_gamma.h"

#include <cmath>

#include "plugins/textures/TexMaya/maya_inputs.h"

namespace LumoTextures {

// Raises each channel of the input to the inverse of the matching gamma channel. The parameters
// are bound to the member texture, which does the evaluation and is also what the plug-in hands
// out as its output.
void Gamma::params(LumoSDK::Params<Gamma> p) {
  LumoSDK::Params<GammaTex> t = p.in(&Gamma::tex);
  t.add("input", &GammaTex::input, "The input color");
  t.add("gamma", &GammaTex::gamma, "Gamma values");
  p.output("color", &Gamma::tex, "The resulting color");
}

namespace {

// An input of 0.25 with gamma 2 gives 0.5. The cut-off keeps a gamma of zero or below out of the
// division.
float gammaPower(float c, float g) { return g < 1e-6f ? 0.0f : std::pow(c, 1.0f / g); }

} // namespace

AColor GammaTex::getTexColor(const LumoContext &rc) {
  const AColor c = input ? input->getTexColor(rc) : inputWhite;
  const AColor g = gamma ? gamma->getTexColor(rc) : inputWhite;
  AColor r(0.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 3; i++) r.color[i] = gammaPower(c.color[i], g.color[i]);
  return r;
}

void GammaTex::getTexColorBounds(AColor &min, AColor &max) {
  AColor clo = inputWhite, chi = inputWhite, glo = inputWhite, ghi = inputWhite;
  if (input) input->getTexColorBounds(clo, chi);
  if (gamma) gamma->getTexColorBounds(glo, ghi);
  min = max = AColor(0.0f, 0.0f, 0.0f, 1.0f);
  // A greater gamma raises inputs between 0 and 1 but lowers those above 1, so the extreme corner
  // is not known beforehand and all four are compared. Alpha stays 1.
  for (int i = 0; i < 3; i++)
    cornerHull(gammaPower(clo.color[i], glo.color[i]), gammaPower(clo.color[i], ghi.color[i]),
               gammaPower(chi.color[i], glo.color[i]), gammaPower(chi.color[i], ghi.color[i]), min.color[i],
               max.color[i]);
}

} // namespace LumoTextures
