// Task, TaskBatch<T> and SimpleTask<T>: the stages of a render thread's
// data-flow graph, which the TaskRunner drives depth first: what a task hands
// on during one pass is consumed one level deeper before it is asked for more.
#pragma once

#include "utils/containers/table.h"

namespace LUtils {

// A stage of the graph. Called only from its render thread; nothing is locked.
// The operations keep this order.
class Task {
public:
  virtual ~Task() = default;
  // Processes the current batch; first is true on the first call at a level,
  // false on every call after the level below has drained.
  virtual void runTopBatch(bool first) = 0;
  // Opens one more level.
  virtual void pushBatch() = 0;
  // True when the task has nothing to do at the current level.
  virtual bool isIdle() = 0;
  // Closes the current level.
  virtual void popBatch() = 0;
};

// The items of one level of a task: `pending` counts the items pushed since
// the batch was cleared, and after a pass holds the result of processBatch.
template <class T> struct TaskBatch {
  static constexpr int kItemStep = 2000;
  int pending = 0;
  Table<T> items{kItemStep};
};

// A task that works on batches of items of type T, one batch per level.
// Level L's top batch (index L - 1) is processed while other tasks hand items
// to the next batch (index L). Batches keep their storage between levels, so
// a render allocates no batch memory in its steady state.
template <class T> class SimpleTask : public Task {
public:
  static constexpr int kBatchStep = 100;

  SimpleTask() : batches(kBatchStep) {
    batches.setCount(kBatchStep);
    for (int i = 0; i < kBatchStep; ++i) batches[i] = nullptr;
    batches[0] = new TaskBatch<T>;
  }
  ~SimpleTask() override {
    for (int i = 0; i < batches.count(); ++i) delete batches[i];
  }
  SimpleTask(const SimpleTask &) = delete;
  SimpleTask &operator=(const SimpleTask &) = delete;

  // count items from items[0]; non-zero asks to be called again at this
  // level (the task still has output to make from them), 0 when done.
  virtual int processBatch(bool first, T *items, int count) = 0;

  void runTopBatch(bool first) override {
    TaskBatch<T> *top = batches[level - 1];
    top->pending = processBatch(first, top->items.data(), top->items.count());
  }
  void pushBatch() override {
    ++level;
    if (level >= batches.count()) batches.append(nullptr);
    if (!batches[level]) batches[level] = new TaskBatch<T>;
  }
  bool isIdle() override {
    const bool topIdle = level < 1 || batches[level - 1]->pending == 0;
    return topIdle && batches[level]->pending == 0;
  }
  void popBatch() override {
    --level;
    TaskBatch<T> *former = batches[level];
    former->pending = 0;
    former->items.setCount(0);
  }

  // Hands an item to this task: appended to the next batch.
  void push(const T &item) {
    TaskBatch<T> *next = batches[level];
    next->items.append(item);
    ++next->pending;
  }
  // The same with a default item, to be filled in place; valid until the
  // next item is handed to this task.
  T *pushEmpty() {
    push(T());
    TaskBatch<T> *next = batches[level];
    return next->items.item(next->items.count() - 1);
  }

  int currentLevel() const { return level; }
  const TaskBatch<T> *batchAt(int index) const { return index < batches.count() ? batches[index] : nullptr; }

private:
  Table<TaskBatch<T> *> batches;
  int level = 0;
};

} // namespace LUtils
