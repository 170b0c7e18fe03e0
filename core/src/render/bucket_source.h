// BucketSource: where an image's render threads take their buckets from (the
// image's own queue, or on a distributed slave the client's buckets).
#pragma once

namespace LUtils {

// A bucket in image pixels; x1 and y1 exclusive.
struct BucketRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const BucketRect &o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

// Called by every render thread of the image at once.
class BucketSource {
public:
  virtual ~BucketSource() = default;
  // The next bucket and its index; false when this thread is done.
  virtual bool take(BucketRect &b, int &index) = 0;
  // The bucket has reached the image output.
  virtual void finished(int index) = 0;
};

} // namespace LUtils
