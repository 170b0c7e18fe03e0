// The core's bucket orders: grid sizes, the order of each generator against
// the worked cases and against straightforward constructions of the same
// orders, every grid up to 40 x 40 tiled once by every order, the hand-out
// (forwards, backwards, nearest a point) and the sizes init refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "lumo/bucket_orders.h"
#include "tests/support/render_fixtures.h"

using namespace LUtils;

namespace {

using BucketCell = std::pair<int, int>; // column, row
using BucketCells = std::vector<BucketCell>;

std::unique_ptr<RegsGen> makeOrder(int order) { return std::unique_ptr<RegsGen>(newRegsGen(order)); }

// The grid cells of the buckets in position order (the grid starts at x0, y0).
BucketCells cellsOf(RegsGen &g) {
  BucketCells cells;
  for (int i = 0; i < g.count; ++i) {
    const RegsGenRegion *b = g.getRegion(i);
    cells.push_back({(b->left - g.x0) / g.sizeX, (b->top - g.y0) / g.sizeY});
  }
  return cells;
}

// A columns x rows grid of 10 x 10 buckets at the origin, in the order.
BucketCells orderOf(int order, int columns, int rows) {
  auto g = makeOrder(order);
  EXPECT_EQ(g->init(0, 0, columns * 10, rows * 10, 10, 10, 0), 0);
  EXPECT_EQ(g->generateOrder(), 0);
  return cellsOf(*g);
}

// Straight from the orders' definitions.

BucketCells checkerReference(int columns, int rows) {
  BucketCells cells;
  for (int parity = 0; parity < 2; ++parity)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if ((c + r) % 2 == parity) cells.push_back({c, r});
  // Each half two rows at a time: stable by row pair.
  std::stable_sort(cells.begin(), cells.end(), [](const BucketCell &a, const BucketCell &b) {
    const int pa = (a.first + a.second) % 2, pb = (b.first + b.second) % 2;
    return pa != pb ? pa < pb : a.second / 2 < b.second / 2;
  });
  return cells;
}

BucketCells spiralReference(int columns, int rows) {
  int cx = (columns - 1) / 2, cy = (rows - 1) / 2;
  int left = cx, right = cx, top = cy, bottom = cy, sx = 0, sy = 1;
  const int n = columns * rows;
  BucketCells cells;
  for (int i = 0; i < n; ++i) {
    cells.push_back({cx, cy});
    do {
      if (cx > right) ++right, sx = 0, sy = -1;
      else if (cy > bottom) ++bottom, sx = 1, sy = 0;
      else if (cx < left) --left, sx = 0, sy = 1;
      else if (cy < top) --top, sx = -1, sy = 0;
      cx += sx, cy += sy;
    } while (i < n - 1 && (cx < 0 || cx >= columns || cy < 0 || cy >= rows));
  }
  return cells;
}

// H of side 2 is (0,0) (0,1) (1,1) (1,0); H of side 2s is H transposed, H
// moved by (0, s), H moved by (s, s), and H turned by (x, y) -> (2s-1-y, x)
// walked backwards.
const BucketCells &hilbertPath(int side) {
  static std::map<int, BucketCells> paths;
  auto found = paths.find(side);
  if (found != paths.end()) return found->second;
  BucketCells path;
  if (side == 2) {
    path = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  } else {
    const int s = side / 2;
    const BucketCells &h = hilbertPath(s);
    for (const BucketCell &p : h) path.push_back({p.second, p.first});
    for (const BucketCell &p : h) path.push_back({p.first, p.second + s});
    for (const BucketCell &p : h) path.push_back({p.first + s, p.second + s});
    for (auto p = h.rbegin(); p != h.rend(); ++p) path.push_back({2 * s - 1 - p->second, p->first});
  }
  return paths[side] = path;
}

BucketCells hilbertReference(int columns, int rows) {
  if (columns == 1 && rows == 1) return {{0, 0}};
  int n = 1;
  while (n < columns || n < rows) n *= 2;
  // The path of side 2n covers its top-left n x n quadrant with its first
  // n * n cells (HilbertPathOfTwiceTheSideCoversAQuadrantFirst).
  const BucketCells &path = hilbertPath(2 * n);
  BucketCells cells;
  for (size_t i = 0; i < size_t(n * n); ++i)
    if (path[i].first < columns && path[i].second < rows) cells.push_back(path[i]);
  return cells;
}

TEST(BucketOrders, GridSizesOfBothMeans) {
  const struct {
    int means, sx, sy;
    int columns, rows, bucketW, bucketH, lastW, lastH;
  } cases[] = {
      {0, 48, 48, 3, 2, 48, 48, 4, 2},
      {1, 3, 2, 3, 2, 33, 25, 34, 25},
      {0, 100, 50, 1, 1, 100, 50, 100, 50},
      {0, 200, 200, 1, 1, 200, 200, 100, 50},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.means * 1000 + c.sx);
    auto g = makeOrder(regsGenOrder_topBottom);
    ASSERT_EQ(g->init(5, 7, 100, 50, c.sx, c.sy, c.means), 0);
    ASSERT_EQ(g->generateOrder(), 0);
    EXPECT_EQ(g->columns, c.columns);
    EXPECT_EQ(g->rows, c.rows);
    EXPECT_EQ(g->count, c.columns * c.rows);
    EXPECT_EQ(g->sizeX, c.bucketW);
    EXPECT_EQ(g->sizeY, c.bucketH);
    const RegsGenRegion *first = g->getRegion(0), *last = g->getRegion(g->count - 1);
    EXPECT_EQ(first->left, 5);
    EXPECT_EQ(first->top, 7);
    EXPECT_EQ(last->width, c.lastW);
    EXPECT_EQ(last->height, c.lastH);
    EXPECT_EQ(last->right, 105);
    EXPECT_EQ(last->bottom, 57);
    EXPECT_EQ(g->getRegion(g->count), nullptr);
    EXPECT_EQ(g->getRegion(-1), nullptr);
  }
}

// Sizes near the top of the int range: the cells' sums do not wrap.
TEST(BucketOrders, GridAtTheEndOfTheIntRange) {
  auto g = makeOrder(regsGenOrder_leftRight);
  const int big = (1 << 30) + 1;
  ASSERT_EQ(g->init(0, 0, INT_MAX, 10, big, 10, 0), 0);
  ASSERT_EQ(g->count, 2);
  g->generateOrder();
  EXPECT_EQ(g->getRegion(0)->right, big);
  EXPECT_EQ(g->getRegion(1)->left, big);
  EXPECT_EQ(g->getRegion(1)->right, INT_MAX);
  EXPECT_EQ(g->getRegion(1)->width, INT_MAX - big);
}

TEST(BucketOrders, WorkedOrders) {
  const struct {
    int order, columns, rows;
    BucketCells cells;
  } cases[] = {
      {regsGenOrder_checker,
       4,
       3,
       {{0, 0}, {2, 0}, {1, 1}, {3, 1}, {0, 2}, {2, 2}, {1, 0}, {3, 0}, {0, 1}, {2, 1}, {1, 2}, {3, 2}}},
      {regsGenOrder_spiral, 3, 3, {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}}},
      {regsGenOrder_hilbert, 2, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      {regsGenOrder_hilbert,
       4,
       4,
       {{0, 0},
        {0, 1},
        {1, 1},
        {1, 0},
        {2, 0},
        {3, 0},
        {3, 1},
        {2, 1},
        {2, 2},
        {3, 2},
        {3, 3},
        {2, 3},
        {1, 3},
        {1, 2},
        {0, 2},
        {0, 3}}},
      {regsGenOrder_hilbert, 3, 3, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}},
      {regsGenOrder_triangulation,
       4,
       4,
       {{0, 0},
        {0, 1},
        {1, 1},
        {0, 2},
        {1, 2},
        {2, 2},
        {1, 3},
        {0, 3},
        {2, 3},
        {3, 3},
        {3, 2},
        {3, 1},
        {3, 0},
        {2, 0},
        {2, 1},
        {1, 0}}},
      {regsGenOrder_topBottom, 3, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {regsGenOrder_leftRight, 3, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << ", " << c.columns << " x " << c.rows);
    EXPECT_EQ(orderOf(c.order, c.columns, c.rows), c.cells);
  }
}

TEST(BucketOrders, NumbersAndNames) {
  const char *names[] = {"Top->Bottom", "Left->Right", "Checker", "Spiral", "Triangulation", "Hilbert curve"};
  for (int order = 0; order < regsGenOrder_count; ++order) {
    auto g = makeOrder(order);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getType(), order);
    EXPECT_EQ(g->getCurrent(), -1);
    EXPECT_EQ(g->pointProvider, nullptr);
    char name[32];
    EXPECT_EQ(g->getName(name, int(sizeof name)), 0);
    EXPECT_STREQ(name, names[order]);
    EXPECT_STREQ(regsGenOrderName(order), names[order]);
    EXPECT_EQ(g->getName(name, 4), 0);
    EXPECT_EQ(std::string(name), std::string(names[order]).substr(0, 3));
  }
  EXPECT_STREQ(regsGenOrderName(regsGenOrder_count), "");
  EXPECT_EQ(newRegsGen(regsGenOrder_count), nullptr);
  EXPECT_EQ(newRegsGen(-1), nullptr);
}

// Every grid of every order: the buckets are the grid's cells once each, each
// cell's bucket is its part of the region (the last column and row take the
// rest) and together they cover the region; the hand-out gives each once.
TEST(BucketOrders, EveryGridIsTiledOnceByEveryOrder) {
  const int x0 = 7, y0 = 11, bw = 5, bh = 3;
  for (int order = 0; order < regsGenOrder_count; ++order) {
    auto holder = makeOrder(order);
    RegsGen *g = holder.get();
    for (int columns = 1; columns <= 40; ++columns)
      for (int rows = 1; rows <= 40; ++rows) {
        const int width = columns * bw - 2, height = rows * bh - 1;
        ASSERT_EQ(g->init(x0, y0, width, height, bw, bh, 0), 0);
        ASSERT_EQ(g->count, columns * rows);
        g->generateOrder();
        std::vector<int> seen(size_t(columns * rows), 0);
        long long area = 0;
        int bad = 0;
        for (int i = 0; i < g->count; ++i) {
          const RegsGenRegion &b = g->regions[i];
          const int c = (b.left - x0) / bw, r = (b.top - y0) / bh;
          const int left = x0 + c * bw, top = y0 + r * bh;
          const int right = c == columns - 1 ? x0 + width : left + bw;
          const int bottom = r == rows - 1 ? y0 + height : top + bh;
          if (c < 0 || c >= columns || r < 0 || r >= rows || b.left != left || b.top != top || b.right != right ||
              b.bottom != bottom || b.width != right - left || b.height != bottom - top || b.key != 0) {
            ++bad;
            continue;
          }
          ++seen[size_t(r * columns + c)];
          area += (long long)b.width * b.height;
        }
        ASSERT_EQ(bad, 0) << order << ": " << columns << " x " << rows;
        ASSERT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }))
            << order << ": " << columns << " x " << rows;
        ASSERT_EQ(area, (long long)width * height);

        g->reset(0);
        int handed = 0, index = -2;
        while (g->getNext(&index)) bad += index != handed++;
        ASSERT_EQ(bad, 0);
        ASSERT_EQ(handed, g->count);
        ASSERT_EQ(index, -1);
      }
  }
}

TEST(BucketOrders, HilbertPathOfTwiceTheSideCoversAQuadrantFirst) {
  for (int n = 1; n <= 64; n *= 2) {
    const BucketCells &path = hilbertPath(2 * n);
    ASSERT_EQ(path.size(), size_t(4 * n * n));
    int inside = 0;
    for (size_t i = 0; i < size_t(n * n); ++i) inside += path[i].first < n && path[i].second < n;
    EXPECT_EQ(inside, n * n) << n;
  }
}

// Grids up to 24 x 24 hold every mix of odd, even and power-of-two sides
// the orders treat apart.
TEST(BucketOrders, GridOrdersMatchTheirDefinitions) {
  for (int columns = 1; columns <= 24; ++columns)
    for (int rows = 1; rows <= 24; ++rows) {
      SCOPED_TRACE(testing::Message() << columns << " x " << rows);
      ASSERT_EQ(orderOf(regsGenOrder_checker, columns, rows), checkerReference(columns, rows));
      ASSERT_EQ(orderOf(regsGenOrder_spiral, columns, rows), spiralReference(columns, rows));
      ASSERT_EQ(orderOf(regsGenOrder_hilbert, columns, rows), hilbertReference(columns, rows));
    }
}

// A grid far from square: the spiral and the curve cost about its cells.
TEST(BucketOrders, LongThinGrids) {
  for (int order : {regsGenOrder_spiral, regsGenOrder_hilbert, regsGenOrder_triangulation}) {
    for (auto size : {std::pair<int, int>{1, 100000}, std::pair<int, int>{100000, 1}}) {
      auto g = makeOrder(order);
      ASSERT_EQ(g->init(0, 0, size.first, size.second, 1, 1, 0), 0);
      g->generateOrder();
      std::vector<char> seen(size_t(g->count), 0);
      for (int i = 0; i < g->count; ++i) {
        const RegsGenRegion *b = g->getRegion(i);
        seen[size_t(b->left + b->top)] += 1;
      }
      EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](char n) { return n == 1; })) << order;
    }
  }
}

TEST(BucketOrders, OneBucketIsHandedOutOnceByEveryOrder) {
  for (int order = 0; order < regsGenOrder_count; ++order) {
    auto g = makeOrder(order);
    ASSERT_EQ(g->init(0, 0, 30, 20, 64, 64, 0), 0);
    g->generateOrder();
    g->reset(0);
    int index = -2;
    const RegsGenRegion *b = g->getNext(&index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(b->right, 30);
    EXPECT_EQ(b->bottom, 20);
    EXPECT_EQ(g->getNext(&index), nullptr);
    EXPECT_EQ(index, -1);
  }
}

TEST(BucketOrders, ResetBackwardsAndAgain) {
  auto g = makeOrder(regsGenOrder_topBottom);
  ASSERT_EQ(g->init(0, 0, 30, 20, 10, 10, 0), 0);
  g->generateOrder();
  int index = -2;
  // Before the first reset nothing is handed out.
  EXPECT_EQ(g->getNext(&index), nullptr);
  EXPECT_EQ(index, -1);
  g->reset(1);
  std::vector<int> order;
  while (g->getNext(&index)) order.push_back(index);
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(index, -1);
  g->reset(0);
  ASSERT_NE(g->getNext(&index), nullptr);
  EXPECT_EQ(index, 0);
  // A bucket handed out is skipped, also by the other direction.
  g->getRegion(1)->taken = 1;
  ASSERT_NE(g->getNext(&index), nullptr);
  EXPECT_EQ(index, 2);
}

struct FixedBucketPoint : RegsGenPointProvider {
  int isActive() override { return active; }
  void getPoint(int *x, int *y) override {
    ++asked;
    *x = px, *y = py;
  }
  int active = 1, px = 0, py = 0, asked = 0;
};

TEST(BucketOrders, NearestBucketsFirstWhileThePointIsActive) {
  auto g = makeOrder(regsGenOrder_topBottom);
  ASSERT_EQ(g->init(0, 0, 30, 20, 10, 10, 0), 0);
  g->generateOrder();
  g->reset(0);
  FixedBucketPoint point;
  g->pointProvider = &point;
  // (10, 10) is as near to the centres of positions 0, 1, 3 and 4: the highest
  // position wins each tie.
  point.px = 10, point.py = 10;
  std::vector<int> order;
  int index = -2;
  while (g->getNext(&index)) order.push_back(index);
  EXPECT_EQ(order, (std::vector<int>{4, 3, 1, 0, 5, 2}));
  EXPECT_EQ(point.asked, 7);
  EXPECT_EQ(index, -1);

  // Without a point provider the point is the origin.
  g->reset(0);
  g->pointProvider = nullptr;
  ASSERT_NE(g->getNextNearest(&index), nullptr);
  EXPECT_EQ(index, 0);
  // An inactive provider leaves the order's own hand-out.
  g->reset(0);
  point.active = 0;
  g->pointProvider = &point;
  ASSERT_NE(g->getNext(&index), nullptr);
  EXPECT_EQ(index, 0);
}

TEST(BucketOrders, FindRegionByKey) {
  auto g = makeOrder(regsGenOrder_leftRight);
  ASSERT_EQ(g->init(0, 0, 30, 20, 10, 10, 0), 0);
  g->generateOrder();
  g->getRegion(3)->key = 7;
  int index = -2;
  EXPECT_EQ(g->findRegion(7, &index, -1), g->getRegion(3));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(g->findRegion(7, &index, 3), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(g->findRegion(0, &index, 0), g->getRegion(1));
  EXPECT_EQ(index, 1);
}

// Sizes init refuses: another means, a zero bucket size or count (which would
// divide by zero), a negative region, a grid beyond the cap. Each leaves no
// buckets, so nothing is handed out, and the next good init works.
TEST(BucketOrders, RefusedSizesLeaveNoBuckets) {
  const struct {
    int width, height, sx, sy, means;
  } cases[] = {
      {100, 50, 48, 48, 2},  {100, 50, 48, 48, -1},       {100, 50, 0, 48, 0},           {100, 50, 48, 0, 0},
      {100, 50, 0, 2, 1},    {100, 50, 3, 0, 1},          {100, 50, -4, 4, 0},           {-100, 50, 10, 10, 0},
      {100, -50, 10, 10, 1}, {1 << 13, 1 << 12, 1, 1, 0}, {10, 10, 1 << 16, 1 << 16, 1},
  };
  for (int order = 0; order < regsGenOrder_count; ++order)
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << order << ": " << c.width << " x " << c.height << " by " << c.sx << " x "
                                      << c.sy << " means " << c.means);
      auto g = makeOrder(order);
      ASSERT_EQ(g->init(0, 0, 40, 40, 10, 10, 0), 0);
      g->generateOrder();
      EXPECT_EQ(g->init(0, 0, c.width, c.height, c.sx, c.sy, c.means), -1);
      EXPECT_EQ(g->count, 0);
      EXPECT_EQ(g->columns * g->rows, 0);
      EXPECT_EQ(g->regions, nullptr);
      EXPECT_EQ(g->generateOrder(), 0);
      g->reset(0);
      int index = -2;
      EXPECT_EQ(g->getNext(&index), nullptr);
      EXPECT_EQ(index, -1);
      EXPECT_EQ(g->getNextNearest(&index), nullptr);
      EXPECT_EQ(g->freeRegions(), -1);
      ASSERT_EQ(g->init(0, 0, 20, 20, 10, 10, 0), 0);
      g->generateOrder();
      g->reset(0);
      EXPECT_NE(g->getNext(&index), nullptr);
    }
}

// The render loop hands its threads the buckets of an installed order in
// that order (one thread, so the finished buckets keep it).
TEST(BucketOrders, TheRenderLoopRendersInTheInstalledOrder) {
  for (int reverse : {0, 1}) {
    render_fixtures::RenderSetup s(40, 20, 16, 1);
    auto order = makeOrder(regsGenOrder_checker);
    s.sdata.regionsGenerator = order.get();
    s.sdata.params.regions.reverse = reverse;
    s.renderOneFrame();
    BucketCells got;
    for (const auto &r : s.receiver.done) got.push_back({r.x0 / 16, r.y0 / 16});
    BucketCells want{{0, 0}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {2, 1}};
    if (reverse) std::reverse(want.begin(), want.end());
    EXPECT_EQ(got, want) << reverse;
  }
}

} // namespace
