// FakeRenderer: a renderer that is only its sequence and frame data, which is
// all that plug-ins under test ask a renderer for outside a render.
#pragma once

#include "lumo/frame_data.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"

namespace LumoTest {

class FakeRenderer : public LUtils::LumoRenderer {
public:
  explicit FakeRenderer(int threads = 0) { sd.threadCount = threads; }
  LUtils::LumoSequenceData *getSequenceData() override { return &sd; }
  LUtils::LumoFrameData *getFrameData() override { return &fd; }
  LUtils::LumoSequenceData sd;
  LUtils::LumoFrameData fd;
};

} // namespace LumoTest
