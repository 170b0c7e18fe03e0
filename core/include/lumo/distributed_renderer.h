// LumoDistributedRenderer: the hooks through which the core's distributed
// transport reaches the program on either side: the scene stream handed to or
// received from a peer, and the records a slave renders its job with.
#pragma once

#include "lumo/frame_data.h"
#include "lumo/sequence_data.h"

namespace LUtils {

class PStream;
struct LumoImageData;

// Implemented by the program (a client or a slave); called only from the
// transport's own threads, several at once on a client (one per slave). The
// argument `client` is non-zero when the caller is the client side of the
// transport, 0 on a slave. The virtual operations keep this order.
class LumoDistributedRenderer {
public:
  // A stream, not yet opened, owned by the core until deleteSceneStream. On a
  // client the core reads the scene from it; on a slave it writes the bytes
  // received. Null: no scene for this transfer.
  virtual PStream *newSceneStream(int client) = 0;
  // Gives back a stream from newSceneStream (null allowed). The core pairs
  // every call with one newSceneStream, on failures too.
  virtual void deleteSceneStream(PStream *stream, int client, int reserved) = 0;
  // Slave: the stream has received the whole scene.
  virtual void setScene(PStream *stream) = 0;
  // Slave: the job has ended (finished, failed or cut off).
  virtual void doneScene() = 0;
  virtual LumoSequenceData *getSequenceData(int a, int b) = 0;
  virtual LumoFrameData *getFrameData(int *frame, int reserved) = 0;
  virtual LumoImageData *getImageData() = 0;
  // A null out gives 4; else 1 frame is stored and 1 returned.
  virtual int getFrameCount(int *out, int) {
    if (!out) return 4;
    *out = 1;
    return 1;
  }
  // A null out gives 4; else 1, nothing stored.
  virtual int getCurrentFrame(int *out, int) { return out ? 1 : 4; }
  virtual void reserved() {}
  virtual ~LumoDistributedRenderer() = default;
};

} // namespace LUtils
