// The image's bucket queue shared by local render threads and slaves.
#include "core/src/transport/bucket_queue.h"

#include <chrono>

#include "lumo/regs_gen.h"

namespace LUtils {

namespace {
// A bucket's entry in holder is its whole state: kNotOut until handed out or after a requeue, 0
// with a local thread, a positive number with that slave, kDone at the end.
constexpr int kNotOut = -1;
constexpr int kDone = -2;
// How often a waiting local thread looks at the abort check.
constexpr auto kAbortPoll = std::chrono::milliseconds(50);
} // namespace

BucketQueue::BucketQueue(std::vector<BucketRect> list) : all(std::move(list)), holder(all.size(), kNotOut) {
  generatorDone = true;
}

// A null generator counts as exhausted, so nextLocked never calls through it.
BucketQueue::BucketQueue(RegsGen *g) : generator(g) { generatorDone = g == nullptr; }

// Call with the mutex held. Requeued buckets go first, then the rest of the list, and only then is
// the generator asked for one more.
bool BucketQueue::nextLocked(int host, BucketRect &b, int &index) {
  if (closed) return false;
  int i = -1;
  if (!ready.empty()) {
    i = ready.front();
    ready.pop_front();
  } else if (nextFresh < all.size()) {
    i = int(nextFresh++);
  } else if (!generatorDone) {
    int key = -1;
    RegsGenRegion *g = generator->getNext(&key);
    if (!g) {
      generatorDone = true;
      return false;
    }
    all.push_back({g->left, g->top, g->right, g->bottom});
    holder.push_back(kNotOut);
    i = int(all.size() - 1);
    // The new bucket is handed out right here, so the fresh range must skip it: as the fifth
    // bucket it gets index 4 and nextFresh becomes 5.
    nextFresh = all.size();
  } else {
    return false;
  }
  holder[size_t(i)] = host;
  if (host != 0) ++remoteHeld;
  b = all[size_t(i)];
  index = i;
  return true;
}

void BucketQueue::doneLocked(int index) {
  if (holder[size_t(index)] > 0) --remoteHeld;
  holder[size_t(index)] = kDone;
  ++doneCount;
  changed.notify_all();
}

bool BucketQueue::take(BucketRect &b, int &index) {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    if (nextLocked(0, b, index)) {
      waiting = false;
      return true;
    }
    // With nothing to hand out, waiting pays only while a slave holds buckets, since requeue can
    // bring those back; a local thread's never return.
    if (closed || remoteHeld == 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!waiting) {
      waiting = true;
      waitingSince = now;
    } else if (onSlavesLate && lateAfterMs > 0 && now - waitingSince >= std::chrono::milliseconds(lateAfterMs)) {
      // The clock restarts before the lock is dropped, so other waiting threads don't report the
      // same delay. The callback runs unlocked because one that calls requeue would otherwise
      // deadlock.
      waitingSince = now;
      lock.unlock();
      onSlavesLate();
      lock.lock();
      continue;
    }
    changed.wait_for(lock, kAbortPoll);
    if (abortCheck) {
      lock.unlock();
      const bool stop = abortCheck();
      lock.lock();
      if (stop) return false;
    }
  }
}

void BucketQueue::finished(int index) { finishFor(0, index); }

bool BucketQueue::takeFor(int host, BucketRect &b, int &index) {
  if (host <= 0) return false;
  std::lock_guard<std::mutex> lock(mutex);
  return nextLocked(host, b, index);
}

bool BucketQueue::finishFor(int host, int index) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The holder must still match: a slave's late result for a bucket since requeued is refused,
    // and doneCount counts each bucket once.
    if (index < 0 || size_t(index) >= holder.size() || holder[size_t(index)] != host) return false;
    doneLocked(index);
  }
  if (onFinished) onFinished(host);
  return true;
}

int BucketQueue::heldIndex(int host, const BucketRect &r) {
  std::lock_guard<std::mutex> lock(mutex);
  for (size_t i = 0; i < all.size(); ++i)
    if (holder[i] == host && all[i] == r) return int(i);
  return -1;
}

int BucketQueue::requeue(int host) {
  if (host <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  std::vector<int> back;
  for (size_t i = 0; i < holder.size(); ++i) {
    if (holder[i] != host) continue;
    holder[i] = kNotOut;
    --remoteHeld;
    back.push_back(int(i));
  }
  // In their first order, ahead of the buckets never handed out.
  ready.insert(ready.begin(), back.begin(), back.end());
  // Local threads waiting in take can pick these up at once.
  if (!back.empty()) changed.notify_all();
  return int(back.size());
}

bool BucketQueue::holds(int host) {
  std::lock_guard<std::mutex> lock(mutex);
  for (int h : holder)
    if (h == host) return true;
  return false;
}

void BucketQueue::close() {
  std::lock_guard<std::mutex> lock(mutex);
  // Only handing out stops; buckets already out can still be finished.
  closed = true;
  changed.notify_all();
}

int BucketQueue::finishedCount() {
  std::lock_guard<std::mutex> lock(mutex);
  return doneCount;
}

} // namespace LUtils
