// The core's irradiance map: samples with a radius each, found through a
// k-d tree over their positions, interpolated by a weighted least-squares
// fit of a linear field (or a weighted average). A pass's new samples wait
// in a list ordered by the prepass key and join the map when the pass ends,
// so every query of a pass sees the same samples whatever the thread count.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "lumo/shading/irradiance_map.h"

namespace LUtils {

namespace {

thread_local uint64_t queryKey = 0;
thread_local uint32_t querySeq = 0;

// The eigenvectors (columns of v) and eigenvalues (d) of a symmetric 3 x 3
// matrix a, by Jacobi rotations.
void symmetricEigen(double a[3][3], double v[3][3], double d[3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0 : 0.0;
  for (int sweep = 0; sweep < 50; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    if (off < 1e-30) break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (std::fabs(a[p][q]) < 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 3; ++k) {
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  for (int i = 0; i < 3; ++i) d[i] = a[i][i];
}

class DefaultIrradianceMap final : public IrradianceMap {
public:
  void init(int, const IrradianceMapSettings &s, int) override {
    std::lock_guard<std::mutex> lock(pendingLock);
    settings = s;
    entries.clear();
    pending.clear();
    inPass = false;
    rebuild();
  }
  void mode(uint32_t mask) override { passMask = mask; }

  int enumSamples(EnumIrradianceSamplesCallback *callback) override {
    int n = 0;
    for (Entry &e : entries) {
      if (!used(e)) continue;
      ++n;
      if (callback && !callback->sample(&e.record)) break;
    }
    return n;
  }

  Color interpolate(const Vector &point, IrradianceSampler *sampler, const Vector *normal) override {
    std::vector<Near> found;
    const uint32_t surface = sampler ? surfaceBits(sampler->surfaceId()) : 0;
    gather(point, normal, surface, found);
    if (inPass && settings.getInt(IrradianceMapSettings::storeSamples) && !covers(found)) {
      if (!sampler) return Color(0.0f);
      Entry e;
      e.record.position = point;
      e.record.spare = (uint32_t(currentPass) & 0xFu) | (surface << 4);
      e.value = sampler->computeSample(&e.record);
      e.radius = radiusOf(sampler);
      const uint32_t seq = querySeq++;
      std::lock_guard<std::mutex> lock(pendingLock);
      pending.push_back({queryKey, seq, e});
      return e.value;
    }
    if (found.empty()) {
      if (!sampler) return Color(0.0f);
      IrradianceSample scratch;
      scratch.position = point;
      return sampler->computeSample(&scratch);
    }
    return fit(point, found);
  }

  void getPrepassRates(int &first, int &last) override {
    last = settings.getInt(IrradianceMapSettings::maxRate);
    first = settings.getInt(IrradianceMapSettings::multipass) ? settings.getInt(IrradianceMapSettings::minRate) : last;
    if (first > last) first = last;
  }

  void beginPass(int pass, int) override {
    std::lock_guard<std::mutex> lock(pendingLock);
    pending.clear();
    currentPass = pass;
    inPass = true;
  }

  void endPass() override {
    std::lock_guard<std::mutex> lock(pendingLock);
    std::sort(pending.begin(), pending.end(),
              [](const Pending &a, const Pending &b) { return a.key != b.key ? a.key < b.key : a.seq < b.seq; });
    for (const Pending &p : pending) entries.push_back(p.entry);
    pending.clear();
    inPass = false;
    rebuild();
  }

private:
  struct Entry {
    IrradianceSample record;
    Color value{0.0f};
    float radius = 0.0f;
  };
  struct Pending {
    uint64_t key;
    uint32_t seq;
    Entry entry;
  };
  struct Near {
    int index;
    float distance;
    // How far the sample is from being valid at the query: its distance
    // over its radius plus its vector's turn from the query normal; the
    // sample counts below 1.
    float error;
  };

  bool used(const Entry &e) const { return (passMask >> (e.record.spare & 0xFu)) & 1u; }
  // A GI surface id as the record's word holds it.
  static uint32_t surfaceBits(int id) { return uint32_t(id) & 0x0FFFFFFFu; }

  float radiusOf(IrradianceSampler *sampler) const {
    const float r = sampler->sampleRadius();
    if (r > 0.0f && std::isfinite(r)) return r;
    return std::max(0.0f, settings.getFloat(IrradianceMapSettings::defaultRadius));
  }

  // The samples of the GI surface whose radius reaches point (and whose
  // vector agrees with normal), nearest first, at most interpSamples of them.
  void gather(const Vector &point, const Vector *normal, uint32_t surface, std::vector<Near> &out) const {
    if (order.empty()) return;
    query(0, int(order.size()), point, maxRadius, out);
    const float agree = settings.getFloat(IrradianceMapSettings::normalAgreement);
    for (Near &n : out) {
      const Entry &e = entries[size_t(n.index)];
      n.error = e.radius > 0.0f ? n.distance / e.radius : 2.0f;
      if (normal) {
        const float turn = std::max(0.0f, 1.0f - dotf(*normal, e.record.vector));
        n.error += agree < 1.0f ? std::sqrt(turn / (1.0f - agree)) : (turn > 0.0f ? 2.0f : 0.0f);
      }
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const Near &n) {
                               const Entry &e = entries[size_t(n.index)];
                               return !used(e) || (e.record.spare >> 4) != surface || !(n.error < 1.0f);
                             }),
              out.end());
    std::sort(out.begin(), out.end(), [](const Near &a, const Near &b) {
      return a.distance != b.distance ? a.distance < b.distance : a.index < b.index;
    });
    const int most = settings.getInt(IrradianceMapSettings::interpSamples);
    if (most > 0 && int(out.size()) > most) out.resize(size_t(most));
  }

  // A prepass point is covered when samples reach it and agree within the
  // colour threshold.
  bool covers(const std::vector<Near> &found) const {
    if (found.empty()) return false;
    float lo = std::numeric_limits<float>::max(), hi = -lo, sum = 0.0f;
    for (const Near &n : found) {
      const float v = entries[size_t(n.index)].value.intensity();
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      sum += v;
    }
    const float mean = sum / float(found.size());
    return hi - lo <= settings.getFloat(IrradianceMapSettings::colorThreshold) * std::max(mean, 1e-6f);
  }

  // Weight of a sample: falls towards 0 as its error reaches 1.
  static float weightOf(const Near &n) {
    const float w = 1.0f - n.error;
    return w * w + 1e-4f;
  }

  // The weighted least-squares linear field through the samples, at point:
  // mean + g . (point - centroid), g solved on the directions the samples
  // span (a pseudo-inverse), so samples on a surface fit its plane. The
  // result stays within the samples' range.
  Color fit(const Vector &point, const std::vector<Near> &found) const {
    double wsum = 0.0, c[3] = {0.0, 0.0, 0.0}, mean[3] = {0.0, 0.0, 0.0};
    Color lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Near &n : found) {
      const Entry &e = entries[size_t(n.index)];
      const double w = weightOf(n);
      wsum += w;
      for (int k = 0; k < 3; ++k) {
        c[k] += w * e.record.position[k];
        mean[k] += w * e.value[k];
        lo[k] = std::min(lo[k], e.value[k]);
        hi[k] = std::max(hi[k], e.value[k]);
      }
    }
    for (int k = 0; k < 3; ++k) {
      c[k] /= wsum;
      mean[k] /= wsum;
    }
    if (settings.getInt(IrradianceMapSettings::interpolationMode) == 0 || found.size() < 2)
      return Color(float(mean[0]), float(mean[1]), float(mean[2]));
    double cov[3][3] = {}, cross[3][3] = {}; // cross[axis][channel]
    for (const Near &n : found) {
      const Entry &e = entries[size_t(n.index)];
      const double w = weightOf(n);
      double d[3];
      for (int k = 0; k < 3; ++k) d[k] = e.record.position[k] - c[k];
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) cov[i][j] += w * d[i] * d[j];
        for (int ch = 0; ch < 3; ++ch) cross[i][ch] += w * d[i] * (e.value[ch] - mean[ch]);
      }
    }
    double vec[3][3], val[3];
    symmetricEigen(cov, vec, val);
    const double top = std::max(val[0], std::max(val[1], val[2]));
    const double q[3] = {point.x - c[0], point.y - c[1], point.z - c[2]};
    Color out;
    for (int ch = 0; ch < 3; ++ch) {
      double v = mean[ch];
      for (int e = 0; e < 3; ++e) {
        if (!(val[e] > top * 0.1) || top <= 0.0) continue;
        double proj = 0.0, qe = 0.0;
        for (int k = 0; k < 3; ++k) {
          proj += vec[k][e] * cross[k][ch];
          qe += vec[k][e] * q[k];
        }
        v += proj / val[e] * qe;
      }
      out[ch] = std::min(hi[ch], std::max(lo[ch], float(v)));
    }
    return out;
  }

  // The k-d tree: order[lo, hi) is a subtree whose root is its middle
  // element; axis[mid] its split axis.
  void rebuild() {
    order.resize(entries.size());
    axis.assign(entries.size(), 0);
    maxRadius = 0.0f;
    for (size_t i = 0; i < entries.size(); ++i) {
      order[i] = int(i);
      maxRadius = std::max(maxRadius, entries[i].radius);
    }
    build(0, int(order.size()));
  }
  void build(int lo, int hi) {
    if (hi - lo <= 1) return;
    const float big = std::numeric_limits<float>::max();
    Vector bmin(big, big, big), bmax(-big, -big, -big);
    for (int i = lo; i < hi; ++i)
      for (int k = 0; k < 3; ++k) {
        const float p = entries[size_t(order[size_t(i)])].record.position[k];
        bmin[k] = std::min(bmin[k], p);
        bmax[k] = std::max(bmax[k], p);
      }
    const Vector ext = bmax - bmin;
    const int a = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    const int mid = (lo + hi) / 2;
    std::nth_element(order.begin() + lo, order.begin() + mid, order.begin() + hi, [&](int x, int y) {
      const float px = entries[size_t(x)].record.position[a], py = entries[size_t(y)].record.position[a];
      return px != py ? px < py : x < y;
    });
    axis[size_t(mid)] = a;
    build(lo, mid);
    build(mid + 1, hi);
  }
  void query(int lo, int hi, const Vector &p, float r, std::vector<Near> &out) const {
    if (lo >= hi) return;
    const int mid = (lo + hi) / 2;
    const int s = order[size_t(mid)];
    const Vector &sp = entries[size_t(s)].record.position;
    const float d = (sp - p).length();
    if (d <= r) out.push_back({s, d, 0.0f});
    if (hi - lo == 1) return;
    const float off = p[axis[size_t(mid)]] - sp[axis[size_t(mid)]];
    if (off <= r) query(lo, mid, p, r, out);
    if (off >= -r) query(mid + 1, hi, p, r, out);
  }

  IrradianceMapSettings settings;
  uint32_t passMask = 0x7FFFu;
  std::vector<Entry> entries;
  std::vector<int> order;
  std::vector<int> axis;
  float maxRadius = 0.0f;
  std::mutex pendingLock;
  std::vector<Pending> pending;
  bool inPass = false;
  int currentPass = 0;
};

} // namespace

void setIrradianceQueryKey(uint64_t key) {
  queryKey = key;
  querySeq = 0;
}

IrradianceMap *newDefaultIrradianceMap() { return new DefaultIrradianceMap; }
void deleteDefaultIrradianceMap(IrradianceMap *map) { delete map; }

} // namespace LUtils
