// The six bucket orders behind newRegsGen (lumo/bucket_orders.h). Each fills
// the generator's buckets with the grid cells in its order; the grid, the
// hand-out and the nearest-bucket choice are RegsGen's.
#pragma once

#include "lumo/bucket_orders.h"

namespace LUtils {

// The generator of one order; each order defines its generateOrder.
template <int Order> class BucketOrderGen final : public RegsGen {
public:
  int generateOrder() override;
  int getType() override { return Order; }

protected:
  const char *name() override { return regsGenOrderName(Order); }
};

// Row by row, each row left to right.
using TBRegsGen = BucketOrderGen<regsGenOrder_topBottom>;
// Column by column, each column top to bottom.
using LRRegsGen = BucketOrderGen<regsGenOrder_leftRight>;
// The cells whose column and row add up to an even number first, then the
// odd ones; each half two rows at a time.
using TBCheckerRegsGen = BucketOrderGen<regsGenOrder_checker>;
// A widening square spiral from the centre cell: down, right, up, left.
using SpiralRegsGen = BucketOrderGen<regsGenOrder_spiral>;
// Recursive triangle splitting of the region, by each bucket's top-left
// corner (triangle_bucket_order.cpp).
using TriangleRegsGen = BucketOrderGen<regsGenOrder_triangulation>;
// A Hilbert curve from the top-left cell over the smallest power-of-two
// square that holds the grid, keeping the cells inside the grid.
using HilbertRegsGen = BucketOrderGen<regsGenOrder_hilbert>;

template <> int TriangleRegsGen::generateOrder();

} // namespace LUtils
