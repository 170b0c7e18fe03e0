// The mapping-channel walk over textures, BRDF layers and materials.
#include "scenemodel/materials/mapping_channel_walk.h"

#include <type_traits>

#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/glossy_brdf.h"
#include "scenemodel/brdfs/light_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/materials/material_alpha_contribution.h"
#include "scenemodel/materials/material_angle_blend.h"
#include "scenemodel/materials/material_bump.h"
#include "scenemodel/materials/material_displaced.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_linked.h"
#include "scenemodel/materials/material_object_exclusion.h"
#include "scenemodel/materials/material_override_environment.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/bulge_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/cloth_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/uvw_texture.h"
#include "scenemodel/uvw/gen_channel_uvw.h"

namespace TmkLumoCore {

namespace {

// Visits a layer's field table and walks each of its textures.
class LayerTextureWalk {
public:
  LayerTextureWalk(int newChannel, int oldChannel) : new_(newChannel), old_(oldChannel) {}
  // Accepts every shape of table entry: the pack swallows defaults, names, places and version
  // marks. The type test is exact and made at compile time, so a member of another type, even a
  // const reference to a texture pointer, is passed over.
  template <class K, class T, class... A> void operator()(const K &, T &member, const A &...) {
    if constexpr (std::is_same_v<T, std::shared_ptr<BaseTexture>>) RemapTextureUVWChannel(member, new_, old_);
  }
  // A table may also report values through param; the walk needs the method to compile against
  // such a table but has nothing to do there.
  template <class T> void param(const char *, const T &, int = 0) {}

private:
  int new_, old_;
};

// The casts guard against a foreign class that answers the same kind code.
template <class Layer> void WalkLayer(Base_BRDF &brdf, int newChannel, int oldChannel) {
  if (auto *layer = dynamic_cast<Layer *>(&brdf)) {
    LayerTextureWalk walk(newChannel, oldChannel);
    // The layer's own table drives the walk, so a texture member added to that table is remapped
    // with no change here.
    layer->fields(walk);
  }
}

// Both overloads give null when the object is not of the named class, and the cases below then do
// nothing.
template <class Texture> Texture *As(BaseTexture &t) { return dynamic_cast<Texture *>(&t); }
template <class Material> Material *As(BaseMaterial &m) { return dynamic_cast<Material *>(&m); }

} // namespace

void RemapUVWGenChannel(const std::shared_ptr<BaseUVW> &uvwgen, int newChannel, int oldChannel) {
  // The null test must come before GetKind.
  if (!uvwgen || uvwgen->GetKind() != UVWKind::Channel) return;
  auto *channel = dynamic_cast<GenChannelUVW *>(uvwgen.get());
  // With oldChannel 1 and newChannel 3, a generator on 1 moves to 3 and one on 2 stays; with
  // oldChannel -1 both end on 3. The new channel is stored without a range check.
  if (channel && (oldChannel < 0 || channel->uvw_channel == oldChannel)) channel->uvw_channel = newChannel;
}

// Recurses through sub-textures without recording which it has visited, so the tree must have no
// cycles. A child shared by two parents is visited twice, but the second visit changes nothing:
// after 1 to 3 it no longer matches 1, and with a negative old channel it is set to 3 again.
void RemapTextureUVWChannel(const std::shared_ptr<BaseTexture> &texture, int newChannel, int oldChannel) {
  if (!texture) return;
  BaseTexture &t = *texture;
  // One helper follows sub-textures back into this function, the other ends the descent at a
  // generator. Both pass the channels on unchanged and accept empty pointers.
  auto walk = [newChannel, oldChannel](const std::shared_ptr<BaseTexture> &sub) {
    RemapTextureUVWChannel(sub, newChannel, oldChannel);
  };
  auto remap = [newChannel, oldChannel](const std::shared_ptr<BaseUVW> &uvwgen) {
    RemapUVWGenChannel(uvwgen, newChannel, oldChannel);
  };
  switch (t.GetKind()) {
  case TextureKind::Bitmap:
    if (auto *b = As<BitmapTexture>(t)) remap(b->uvwgen);
    break;
  case TextureKind::UVW:
    if (auto *u = As<UVWTexture>(t)) remap(u->uvwgen);
    break;
  case TextureKind::Cloth:
    if (auto *c = As<ClothTexture>(t)) remap(c->uvwgen);
    break;
  case TextureKind::Bulge:
    if (auto *b = As<BulgeTexture>(t)) remap(b->uvwgen);
    break;
  case TextureKind::Noise:
    if (auto *n = As<NoiseTexture>(t)) {
      walk(n->color1_tex);
      walk(n->color2_tex);
      remap(n->uvwgen);
    }
    break;
  case TextureKind::Checker:
    if (auto *c = As<CheckerTexture>(t)) {
      walk(c->white_color);
      walk(c->black_color);
      remap(c->uvwgen);
    }
    break;
  case TextureKind::Grid:
    if (auto *g = As<GridTexture>(t)) {
      walk(g->line_color);
      walk(g->fill_color);
      remap(g->uvwgen);
    }
    break;
  case TextureKind::Invert:
    // Invert and blend textures are walked only through their sub-textures; no generator of their
    // own is touched.
    if (auto *i = As<InvertTexture>(t)) walk(i->texture);
    break;
  case TextureKind::Blend:
    if (auto *b = As<BlendTexture>(t)) {
      walk(b->color_a);
      walk(b->color_b);
    }
    break;
  default: break;
  }
}

void RemapBRDFUVWChannels(const std::shared_ptr<Base_BRDF> &brdf, int newChannel, int oldChannel) {
  if (!brdf) return;
  // The concrete class has to be named for each kind because fields is a template and so cannot be
  // virtual. A new layer kind needs a case here or its textures keep their channels.
  switch (brdf->GetKind()) {
  case BRDFKind::Glass: WalkLayer<Glass_BRDF>(*brdf, newChannel, oldChannel); break;
  case BRDFKind::Diffuse: WalkLayer<Diffuse_BRDF>(*brdf, newChannel, oldChannel); break;
  case BRDFKind::Blinn: WalkLayer<Blinn_BRDF>(*brdf, newChannel, oldChannel); break;
  case BRDFKind::Phong: WalkLayer<Phong_BRDF>(*brdf, newChannel, oldChannel); break;
  case BRDFKind::Mirror: WalkLayer<Mirror_BRDF>(*brdf, newChannel, oldChannel); break;
  case BRDFKind::Light: WalkLayer<Light_BRDF>(*brdf, newChannel, oldChannel); break;
  default: break;
  }
}

// The top of the descent: materials lead to other materials, layers and textures, and those to the
// generators, where the change is made. Calls build on each other: moving 1 to 2 and then 2 to 1
// does not swap the channels but leaves both sets on 1.
void RemapMaterialUVWChannels(const std::shared_ptr<BaseMaterial> &material, int newChannel, int oldChannel) {
  if (!material) return;
  BaseMaterial &m = *material;
  auto walk = [newChannel, oldChannel](const std::shared_ptr<BaseMaterial> &sub) {
    RemapMaterialUVWChannels(sub, newChannel, oldChannel);
  };
  auto texture = [newChannel, oldChannel](const std::shared_ptr<BaseTexture> &t) {
    RemapTextureUVWChannel(t, newChannel, oldChannel);
  };
  switch (m.GetKind()) {
  case MaterialKind::LayeredBRDF:
    // Empty layer slots need no test here, since the layer walk returns at once on null.
    if (auto *l = As<MaterialLayeredBRDF>(m))
      for (const auto &layer : l->layers) RemapBRDFUVWChannels(layer, newChannel, oldChannel);
    break;
  case MaterialKind::Bump:
    if (auto *b = As<MaterialBump>(m)) {
      walk(b->base_mtl);
      texture(b->bump_tex);
    }
    break;
  case MaterialKind::Displaced:
    if (auto *d = As<MaterialDisplaced>(m)) {
      walk(d->base_mtl);
      texture(d->displace_tex);
    }
    break;
  case MaterialKind::AlphaContribution:
    if (auto *a = As<MaterialAlphaContribution>(m)) {
      walk(a->base_mtl);
      texture(a->alpha_tex);
    }
    break;
  case MaterialKind::Linked:
    // The link is followed, so the material it points at is itself changed, not a private copy.
    if (auto *l = As<MaterialLinked>(m)) walk(l->linked_material);
    break;
  case MaterialKind::OverrideEnvironment:
    if (auto *o = As<MaterialOverrideEnvironment>(m)) walk(o->base_mtl);
    break;
  case MaterialKind::ObjectExclusion:
    if (auto *e = As<MaterialObjectExclusion>(m)) walk(e->base_mtl);
    break;
  case MaterialKind::AngleBlend:
    if (auto *a = As<MaterialAngleBlend>(m)) {
      walk(a->mtl_one);
      walk(a->mtl_two);
    }
    break;
  // Material2Sided is one of the kinds that end here, so its front and back materials and its two
  // textures keep their channels.
  default: break;
  }
}

} // namespace TmkLumoCore
