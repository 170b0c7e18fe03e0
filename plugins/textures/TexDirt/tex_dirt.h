// TexDirt: ambient occlusion. At each shading point rays go into the
// hemisphere round the normal up to `radius`; the fraction blocked blends
// white_color (open) into black_color (occluded). Nodes in render_nodes
// receive no dirt; nodes in affect_result_nodes cast none.
//
// frameBegin runs while nothing shades; getTexColor runs on every render
// thread at once, and the first call of a frame builds the two id tables
// under the texture's lock.
#pragma once

#include <atomic>

#include "lumo/plugin_list.h"
#include "plugins/textures/TexDirt/node_id_table.h"
#include "plugins/textures/base/common_texture.h"
#include "utils/threads/locks.h"

namespace LumoTextures {

class TexDirt : public LumoTexture {
public:
  explicit TexDirt(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexDirt> p);

  void frameBegin(LumoRenderer *renderer) override;
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

  // The sampling id of the occlusion rays.
  static constexpr uint32_t samplerId = 16393302;

  // The render ids of the listed nodes, built at the frame's first lookup.
  const NodeIdTable &renderNodeIds() const { return renderIds; }
  const NodeIdTable &affectNodeIds() const { return affectIds; }

  TextureInterface *whiteColor = nullptr;
  TextureInterface *blackColor = nullptr;
  float radius = 10.0f;
  float distribution = 0.0f;
  float falloff = 0.0f;
  int subdivs = 8;
  float biasX = 0.0f, biasY = 0.0f, biasZ = 0.0f;
  int ignoreForGI = 1;
  int considerSameObjectOnly = 0;
  int invertNormal = 0;
  LUtils::LumoPluginList renderNodes;
  LUtils::LumoPluginList affectResultNodes;

private:
  void buildNodeTables(const LumoContext &rc);
  static void fillIds(NodeIdTable &table, const LUtils::LumoPluginList &nodes, int count, const LumoContext &rc);

  int renderNodeCount = 0;
  int affectNodeCount = 0;
  NodeIdTable renderIds;
  NodeIdTable affectIds;
  std::atomic<bool> tablesBuilt{false};
  LUtils::CriticalSection tableLock;
};

} // namespace LumoTextures
