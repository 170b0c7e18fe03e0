// Kind codes: the values of GetKind that name a child record's class in the
// archive. They are stored in users' files and never change. BRDF layer codes
// are single bits; the other families count from 0 with gaps where a class
// was retired (UVW 2, light 1), for which no factory makes an object.
#pragma once

namespace TmkLumoCore {

namespace BRDFKind {
constexpr int Glass = 1, Diffuse = 2, Blinn = 4, Phong = 8, Mirror = 16, Light = 32;
}

namespace MaterialKind {
constexpr int SingleBRDF = 0, LayeredBRDF = 1, Multi = 2, Bump = 3, Instance = 4, TwoSided = 5, Linked = 6,
              Skp2Sided = 7, OverrideEnvironment = 8, Displaced = 9, ObjectExclusion = 10, AlphaContribution = 11,
              AngleBlend = 12, Reference = 13, Toon = 14;
}

namespace TextureKind {
constexpr int Bitmap = 0, Fresnel = 1, UVW = 2, Noise = 3, Checker = 4, AColor = 5, Grid = 6, Cloth = 7, Bulge = 8,
              Invert = 9, Blend = 10, Ramp = 11, Sky = 12;
}

namespace UVWKind {
constexpr int PlanarWorld = 0, Object = 1, Environment = 3, Channel = 4;
}

namespace BitmapKind {
constexpr int Buffer = 0;
}

namespace LightKind {
constexpr int MayaDirect = 0, Omni = 2, Rectangle = 3, Spot = 4, Sun = 5, IES = 6, Sphere = 7;
}

namespace CameraKind {
constexpr int Physical = 0;
}

} // namespace TmkLumoCore
