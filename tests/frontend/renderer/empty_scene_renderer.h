// A front-end renderer that renders the empty scene into the default frame
// buffer: w x h pixels, the background slot (0.2, 0.4, 0.6) x 2, 16 x 16
// buckets on 4 threads; it logs the life-cycle steps it is driven through.
#pragma once

#include <string>
#include <vector>

#include "frontend/renderer/advanced_plugin_renderer.h"
#include "lumo/lumo_vfb.h"
#include "lumo/region_done_callback.h"

namespace empty_scene {

using namespace LUtils;

class EmptySceneRenderer : public TmkLumoCore::AdvancedPluginRenderer {
public:
  EmptySceneRenderer(int w, int h) : width(w), height(h) {}
  ~EmptySceneRenderer() override {
    // The receiver was made by the frame buffer and has to be given back while that still exists.
    vfb->deleteRegionDoneCallback(receiver);
    deleteDefaultLumoVFB(vfb);
  }

  void setupSequenceData(TmkLumoCore::SequenceData *sd) override {
    // The base runs first so that the values set below win over its own.
    AdvancedPluginRenderer::setupSequenceData(sd);
    sd->imageOutput = receiver;
    sd->threadCount = 4;
    sd->params.regions.xc = sd->params.regions.yc = 16;
    sd->slots[SequenceDataBgMap::Background] = {Color(0.2f, 0.4f, 0.6f), nullptr, 2.0f};
    sd->frameCount = frameCount;
    sd->firstFrame = firstFrame;
    sd->progress = progress;
  }
  void setupFrameData(TmkLumoCore::FrameData *fd, TmkLumoCore::SequenceData *sd) override {
    AdvancedPluginRenderer::setupFrameData(fd, sd);
    // Replaces the size the base chose; 0 x 0 leaves the frame without one.
    fd->img_width = width;
    fd->img_height = height;
  }
  int beginSequence(LumoSequenceData *sd) override {
    // Each step is logged before the base runs, so a step that fails or throws inside the base
    // still appears in the log.
    log.push_back("beginSequence");
    return AdvancedPluginRenderer::beginSequence(sd);
  }
  int beginFrame(LumoFrameData *fd) override {
    log.push_back("beginFrame " + std::to_string(fd->currentFrame));
    return AdvancedPluginRenderer::beginFrame(fd);
  }
  int renderImage(LumoImageData *id) override {
    log.push_back("renderImage");
    return AdvancedPluginRenderer::renderImage(id);
  }
  int endFrame() override {
    log.push_back("endFrame");
    return AdvancedPluginRenderer::endFrame();
  }
  int endSequence() override {
    log.push_back("endSequence");
    return AdvancedPluginRenderer::endSequence();
  }

  // These fields are read by the two setup methods, so a change made after render() has set up its
  // data has no effect on that render.
  int width, height;
  int frameCount = 1;
  int firstFrame = 0;
  ProgressCallback *progress = nullptr;
  // Must stay declared before the receiver, since members are initialised in declaration order and
  // the receiver is made from this frame buffer.
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *receiver = vfb->newRegionDoneCallback(1);
  std::vector<std::string> log;
};

} // namespace empty_scene
