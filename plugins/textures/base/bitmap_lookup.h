// What the image textures share: the bitmap buffer a linked plug-in offers
// and the warning of a frame that has none.
#pragma once

#include "lumo/bitmap_buffer_interface.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "utils/messages/progress_callback.h"
#include "utils/plugin/plugin_base.h"

namespace LumoTextures {

// The buffer interface of bitmap, or null when bitmap is unset or answers
// anything else. The buffer belongs to the scene and is never released here.
inline LUtils::BitmapBufferInterface *bitmapBufferOf(LUtils::PluginBase *bitmap) {
  LUtils::PluginInterface *i = bitmap ? bitmap->newInterface(LUtils::EXT_BITMAP_BUFFER) : nullptr;
  return i && i->getInterfaceID() == LUtils::EXT_BITMAP_BUFFER ? static_cast<LUtils::BitmapBufferInterface *>(i)
                                                               : nullptr;
}

// text as a warning through the progress callback of the renderer's
// sequence, when it has one.
inline void sequenceWarning(LUtils::LumoRenderer *renderer, const char *text) {
  LUtils::LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  if (sd && sd->progress) sd->progress->msgWarning("%s", text);
}

} // namespace LumoTextures
