// The work order's 88 bytes.
#include "plugins/rtengine/RTEngine/hub/work_order.h"

#include "plugins/rtengine/RTEngine/hub/le_bytes.h"

namespace LUtils {

// Packs and unpacks an order at fixed offsets, so the layout depends on neither struct padding nor
// host byte order. write() and read() mirror each other, and a field moved in one must move in the
// other. Neither checks a length: the caller supplies all 88 bytes.
void WorkOrder::write(unsigned char *out) const {
  const Vector *camera[3] = {&eye, &target, &up};
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 3; ++k) putLEFloat(out + 12 * v + 4 * k, (*camera[v])[k]);
  putLE64(out + 36, uint64_t(restartCount));
  putLE64(out + 44, firstSample);
  putLE64(out + 52, uint64_t(sampleCount));
  putLE64(out + 60, restartSample);
  putLE32(out + 68, uint32_t(traceDepth));
  putLE32(out + 72, uint32_t(samplesPerPixel));
  putLE32(out + 76, uint32_t(useGI));
  putLE32(out + 80, uint32_t(coherentTracing));
  putLE32(out + 84, epoch);
}

WorkOrder WorkOrder::read(const unsigned char *in) {
  WorkOrder w;
  Vector *camera[3] = {&w.eye, &w.target, &w.up};
  // The last component of up (v = 2, k = 2) sits at 32, so the vectors end at 36.
  for (int v = 0; v < 3; ++v)
    for (int k = 0; k < 3; ++k) (*camera[v])[k] = getLEFloat(in + 12 * v + 4 * k);
  w.restartCount = int64_t(getLE64(in + 36));
  w.firstSample = getLE64(in + 44);
  w.sampleCount = int64_t(getLE64(in + 52));
  w.restartSample = getLE64(in + 60);
  w.traceDepth = int32_t(getLE32(in + 68));
  w.samplesPerPixel = int32_t(getLE32(in + 72));
  w.useGI = int32_t(getLE32(in + 76));
  w.coherentTracing = int32_t(getLE32(in + 80));
  w.epoch = getLE32(in + 84);
  return w;
}

} // namespace LUtils
