// SequenceData and FrameData: the front end's records of a render sequence
// and of one frame, and TormakIntersectionShader, the shader the core runs
// for every hit. SequenceData answers the render-time interfaces plug-ins
// ask it for by id.
#pragma once

#include <cstdint>

#include "lumo/frame_data.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_environment.h"
#include "lumo/sequence_interfaces.h"

namespace TmkLumoCore {

// Written on the sequence thread between frames, read by render threads;
// only the per-thread override and exclusion stores change while a frame
// renders. Each interface base is a sub-object of its own.
class SequenceData : public LUtils::LumoSequenceData,
                     public KelSequenceDataEnvironment,
                     public LUtils::SequenceDataOutputChannels,
                     public LUtils::SequenceDataOutputOptions,
                     public LUtils::SequenceDataUnitsInfo,
                     public LUtils::EnvironmentOverridableInterface,
                     public LUtils::ObjectExclusionHostInterface,
                     public LUtils::LumoRendererSceneAccess {
public:
  explicit SequenceData(LUtils::LumoScene *scene) : LUtils::LumoRendererSceneAccess(scene) {}

  // The eight interface ids give their sub-objects (EXT_SDATA_BGMAP the
  // environment); any other id, all 64 bits compared, goes to PluginBase.
  LUtils::PluginInterface *newInterface(uint64_t id) override;
  LUtils::PluginBase *getPlugin() override { return static_cast<LUtils::LumoSequenceData *>(this); }

  // Each first drives the object-exclusion host, then the override stacks.
  void renderBegin(LUtils::LumoRenderer *renderer) override;
  void renderEnd(LUtils::LumoRenderer *renderer) override;
  void frameBegin(LUtils::LumoRenderer *renderer) override;
  void frameEnd(LUtils::LumoRenderer *renderer) override;

  // The front-end fields to null and zero, the render parameters to their
  // defaults, then the front end's own four parameter values.
  void reset();
};

// The frame record with the front end's starting values.
class FrameData : public LUtils::LumoFrameData {
public:
  FrameData();
};

// Runs the core's shading, then applies the parent's object exclusion to
// the object that was hit. One instance serves the whole process.
class TormakIntersectionShader : public LUtils::LumoIntersectionShader {
public:
  void shade(LUtils::LumoContext &rc) override;
  static TormakIntersectionShader &instance();
};

// The exclusion host of the context's sequence data, or null.
LUtils::ObjectExclusionHostInterface *exclusionHostOf(LUtils::LumoContext &rc);

} // namespace TmkLumoCore
