// UvwFaceGrid: building the uv grid and the two lookups, covering face first
// and nearest corner or edge second.
#include "plugins/geometry/meshbase/uvw_face_grid.h"

#include <algorithm>
#include <cmath>

#include "plugins/geometry/meshbase/map_channel.h"

namespace LUtils {

// Sorts the channel's uv faces into a uniform grid and answers point lookups from its cells. The
// constructor keeps the valid faces with area, sizes the grid to their bounds and lists each face
// in every cell its bounding box touches. findFace first tests the faces of the point's own cell,
// then searches the cells around it for the closest corner or edge. Cell lists hold positions in
// the faces array, not mesh face numbers. Building and lookup both go through cellRange, so a
// point lands in a cell that lists the faces covering it.
UvwFaceGrid::UvwFaceGrid(const MapChannel &ch) {
  for (int f = ch.numFaces - 1; f >= 0; f--) {
    if (!ch.isFaceValid(f)) continue;
    Face face;
    for (int j = 0; j < 3; j++) {
      const Vector &u = ch.verts[ch.faces[3 * f + j]];
      face.x[j] = 128.0 * double(u.x);
      face.y[j] = 128.0 - 128.0 * double(u.y);
    }
    double n = (face.x[1] - face.x[0]) * (face.y[2] - face.y[0]) - (face.y[1] - face.y[0]) * (face.x[2] - face.x[0]);
    // Written negated so that NaN coordinates are dropped too; hitFace divides by this same value.
    if (!(std::fabs(n) >= 1e-12)) continue;
    face.mirrored = n < 0;
    face.face = f;
    faces.push_back(face);
  }
  if (faces.empty()) return;
  minX = minY = 1e300;
  maxX = maxY = -1e300;
  for (const Face &f : faces)
    for (int j = 0; j < 3; j++) {
      minX = std::min(minX, f.x[j]);
      maxX = std::max(maxX, f.x[j]);
      minY = std::min(minY, f.y[j]);
      maxY = std::max(maxY, f.y[j]);
    }
  // About one cell per face: 10000 faces give a grid of 100 by 100.
  int side = std::max(1, std::min(1024, int(std::sqrt(double(faces.size())))));
  nx = ny = side;
  cellW = std::max((maxX - minX) / nx, 1e-9);
  cellH = std::max((maxY - minY) / ny, 1e-9);
  std::vector<std::vector<int>> cells(size_t(nx) * size_t(ny));
  for (int i = 0; i < int(faces.size()); i++) {
    const Face &f = faces[size_t(i)];
    int x0, x1, y0, y1;
    cellRange(std::min({f.x[0], f.x[1], f.x[2]}), std::max({f.x[0], f.x[1], f.x[2]}), 0, x0, x1);
    cellRange(std::min({f.y[0], f.y[1], f.y[2]}), std::max({f.y[0], f.y[1], f.y[2]}), 1, y0, y1);
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) cells[size_t(y) * size_t(nx) + size_t(x)].push_back(i);
  }
  // The lists are packed end to end: cell c owns cellFaces from cellFirst[c] up to, but not
  // including, cellFirst[c + 1], which is why there is one more offset than cells.
  cellFirst.push_back(0);
  for (const std::vector<int> &c : cells) {
    cellFaces.insert(cellFaces.end(), c.begin(), c.end());
    cellFirst.push_back(int(cellFaces.size()));
  }
}

// Clamps to the grid while still in double, so a far-off value cannot overflow the int. The upper
// bound itself belongs to the last cell: with 4 cells of size 32 from 0, 128 floors to 4 and
// becomes 3.
void UvwFaceGrid::cellRange(double lo, double hi, int axis, int &c0, int &c1) const {
  double origin = axis ? minY : minX, size = axis ? cellH : cellW;
  int n = axis ? ny : nx;
  auto cell = [&](double v) {
    double c = std::floor((v - origin) / size);
    return int(std::max(0.0, std::min(double(n - 1), c)));
  };
  c0 = cell(lo);
  c1 = cell(hi);
}

// Solves for the barycentric weights; dividing by the signed area makes either winding work, and
// edges count as inside. For corners (0,0), (128,0), (0,128) and point (32,64), b = 0.25 and g =
// 0.5, so w is (0.25, 0.25, 0.5).
bool UvwFaceGrid::hitFace(const Face &f, double px, double py, Vector &w) const {
  double e1x = f.x[1] - f.x[0], e1y = f.y[1] - f.y[0], e2x = f.x[2] - f.x[0], e2y = f.y[2] - f.y[0];
  double d = e1x * e2y - e1y * e2x;
  double qx = px - f.x[0], qy = py - f.y[0];
  double b = (qx * e2y - qy * e2x) / d, g = (e1x * qy - e1y * qx) / d;
  if (b < 0 || b > 1 || g < 0 || g > 1 - b) return false;
  w = Vector(float(1 - b - g), float(b), float(g));
  return true;
}

int UvwFaceGrid::findFace(float s, float t, Vector &weights, float maxDist) const {
  if (faces.empty()) return -1;
  double px = 128.0 * double(s), py = 128.0 * double(t);
  if (px >= minX && px <= maxX && py >= minY && py <= maxY) {
    int cx, cy, unused;
    cellRange(px, px, 0, cx, unused);
    cellRange(py, py, 1, cy, unused);
    size_t cell = size_t(cy) * size_t(nx) + size_t(cx);
    int best = -1;
    Vector bestW;
    for (int i = cellFirst[cell]; i < cellFirst[cell + 1]; i++) {
      const Face &f = faces[size_t(cellFaces[size_t(i)])];
      Vector w;
      // The first hit stays unless a mirrored face follows an unmirrored one. Faces were stored
      // from the last to the first, so among equals the highest mesh face number wins.
      if ((best < 0 || (f.mirrored && !faces[size_t(best)].mirrored)) && hitFace(f, px, py, w)) {
        best = cellFaces[size_t(i)];
        bestW = w;
      }
    }
    if (best >= 0) {
      weights = bestW;
      return faces[size_t(best)].face;
    }
  }

  double L = 128.0 * double(maxDist), bestD = L * L;
  double dx = px < minX ? minX - px : (px > maxX ? px - maxX : 0.0);
  double dy = py < minY ? minY - py : (py > maxY ? py - maxY : 0.0);
  if (!(dx * dx + dy * dy <= bestD)) return -1;
  int x0, x1, y0, y1;
  // A point of a face within L lies in one of these cells, and the face is listed there because
  // its bounding box holds that point. A face met in several cells is offered again without
  // effect, as only a strictly smaller distance replaces the result.
  cellRange(px - L, px + L, 0, x0, x1);
  cellRange(py - L, py + L, 1, y0, y1);
  int found = -1;
  Vector foundW;
  auto offer = [&](double cx, double cy, int face, const Vector &w) {
    double d2 = (cx - px) * (cx - px) + (cy - py) * (cy - py);
    if (d2 < bestD) {
      bestD = d2;
      found = face;
      foundW = w;
    }
  };
  static const int ends[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) {
      size_t cell = size_t(y) * size_t(nx) + size_t(x);
      for (int i = cellFirst[cell]; i < cellFirst[cell + 1]; i++) {
        const Face &f = faces[size_t(cellFaces[size_t(i)])];
        for (int j = 0; j < 3; j++) {
          Vector w(1e-6f, 1e-6f, 1e-6f);
          w[j] = 0.999998f;
          offer(f.x[j], f.y[j], f.face, w);
        }
        for (const int *e : ends) {
          double ex = f.x[e[1]] - f.x[e[0]], ey = f.y[e[1]] - f.y[e[0]];
          double len2 = ex * ex + ey * ey;
          double u = ((px - f.x[e[0]]) * ex + (py - f.y[e[0]]) * ey) / len2;
          // Projections beyond the ends are left to the corner offers above.
          if (!(u > 0 && u < 1)) continue;
          Vector w;
          // Together the weights make one; the corner opposite the edge gets the tiny rest.
          w[e[0]] = float(0.999999 - u);
          w[e[1]] = float(u - 1e-6);
          w[e[2]] = 2e-6f;
          offer(f.x[e[0]] + ex * u, f.y[e[0]] + ey * u, f.face, w);
        }
      }
    }
  if (found >= 0) weights = foundW;
  return found;
}

} // namespace LUtils
