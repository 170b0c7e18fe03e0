// On-demand expansion: per-primitive locking, child trees, the 64-bit memory
// ledger and least-recently-used collapse of primitives no ray is inside.
#include "core/src/raytrace/on_demand_raycaster.h"

#include <algorithm>
#include <tuple>

namespace LUtils {

// The children a primitive registers while its expand runs on this thread.
struct OnDemandRaycaster::ExpandContext {
  OnDemandRaycaster *raycaster;
  DynamicNode *node;
  std::vector<std::pair<GenericPrimitive *, DynamicNode *>> children;
  std::vector<std::unique_ptr<DynamicNode>> childNodes;
};

namespace {
thread_local void *currentExpand = nullptr;

// Tells raycasters apart in the threads' slot caches, even one made where a
// deleted one lived.
std::atomic<uint64_t> raycasterGenerations{0};

struct SlotCache {
  uint64_t generation = 0;
  void *slot = nullptr;
};
thread_local SlotCache slotCache;
} // namespace

OnDemandRaycaster::OnDemandRaycaster(std::atomic<int> &ids)
    : ids_(ids), generation_(raycasterGenerations.fetch_add(1) + 1) {}

OnDemandRaycaster::HitSlot &OnDemandRaycaster::slotOfThisThread() {
  if (slotCache.generation == generation_) return *static_cast<HitSlot *>(slotCache.slot);
  std::lock_guard<std::mutex> g(registryLock_);
  std::unique_ptr<HitSlot> &slot = slots_[std::this_thread::get_id()];
  if (!slot) slot = std::make_unique<HitSlot>();
  slotCache = {generation_, slot.get()};
  return *slot;
}

void OnDemandRaycaster::unpin(HitSlot &slot) {
  // Deepest first: the pins run from a top node down, and once an ancestor's
  // count reaches 0 another thread may collapse it and free the nodes below,
  // so none of those may still be touched after it.
  for (auto n = slot.pinned.rbegin(); n != slot.pinned.rend(); ++n) (*n)->inside.fetch_sub(1);
  slot.pinned.clear();
  slot.pinnedHit = nullptr;
}

void OnDemandRaycaster::pinHit(HitSlot &slot, GenericPrimitive *hit) {
  // The new pins go on before the old ones come off, so a node on both
  // lists is never free in between.
  for (DynamicNode *n : slot.path) n->inside.fetch_add(1);
  unpin(slot);
  slot.pinned = slot.path;
  slot.pinnedHit = hit;
}

void OnDemandRaycaster::releaseHit() { unpin(slotOfThisThread()); }

void OnDemandRaycaster::releaseAllHits() {
  std::lock_guard<std::mutex> g(registryLock_);
  for (auto &s : slots_) unpin(*s.second);
}

OnDemandRaycaster::~OnDemandRaycaster() { clear(0); }

DynamicNode *OnDemandRaycaster::addTopLevel(GenericPrimitive *prim, bool moving) {
  auto node = std::make_unique<DynamicNode>();
  node->prim = prim;
  node->moving = moving;
  DynamicNode *p = node.get();
  std::lock_guard<std::mutex> g(registryLock_);
  top_.push_back(std::move(node));
  return p;
}

bool OnDemandRaycaster::visit(DynamicNode *node, RayHit &ray, const TraversalRay &tr) {
  // Counting the ray in before reading the state pairs with tryCollapse,
  // which marks the node busy before it reads the count: one of the two
  // always sees the other.
  node->inside.fetch_add(1);
  // One stamp per ray, taken when it first reaches on-demand geometry.
  if (tr.visitStamp == 0) tr.visitStamp = clock_.fetch_add(1, std::memory_order_relaxed) + 1;
  node->lastUse.store(tr.visitStamp, std::memory_order_relaxed);
  bool expandedNow = false;
  if (node->state.load() != DynamicNode::expanded) {
    std::lock_guard<std::mutex> g(node->lock);
    if (node->state.load() == DynamicNode::collapsed) {
      expandNode(node, ray);
      expandedNow = true;
    }
  }
  HitSlot &slot = slotOfThisThread();
  slot.path.push_back(node);
  GenericPrimitive *before = ray.hitPrim;
  bool hit = false;
  if (node->staticChildren) hit = node->staticChildren->intersect(ray, tr, *this);
  if (node->movingChildren && !(hit && tr.anyHit)) hit |= node->movingChildren->intersect(ray, tr, *this);
  // A nearer hit among this node's own children (a deeper node pins its
  // own): it stays alive until the hit is used.
  if (ray.hitPrim && ray.hitPrim != before && ray.hitPrim != slot.pinnedHit) pinHit(slot, ray.hitPrim);
  slot.path.pop_back();
  node->inside.fetch_sub(1);
  if (expandedNow && ledger_.load() > limit_.load()) enforceLimit(ray.threadIndex);
  return hit;
}

void OnDemandRaycaster::expandNode(DynamicNode *node, RayHit &ray) {
  node->state.store(DynamicNode::busy);
  ExpandContext ctx{this, node, {}, {}};
  void *outer = currentExpand;
  currentExpand = &ctx;
  unsigned bytes = 0;
  try {
    bytes = node->prim->requestExpand(&ray, ray.threadIndex, this);
  } catch (...) {
    // A plug-in's failed allocation must not unwind through the render
    // loop: the primitive stays expanded with no children (so it is not
    // retried by every ray) until it is collapsed.
    bytes = 0;
    ctx.children.clear();
    ctx.childNodes.clear();
  }
  currentExpand = outer;

  // The child tree is built here, on the thread whose ray arrived.
  BuildTasks here(1, nullptr, nullptr);
  if (node->moving) {
    auto set = std::make_unique<PrimitiveSet<MovingBox>>();
    for (auto &c : ctx.children) set->add(static_cast<MovingPrimitive *>(c.first), c.second);
    set->build(childSettings_, here);
    node->movingChildren = std::move(set);
  } else {
    auto set = std::make_unique<PrimitiveSet<StaticBox>>();
    for (auto &c : ctx.children) set->add(static_cast<StaticPrimitive *>(c.first), c.second);
    set->build(childSettings_, here);
    node->staticChildren = std::move(set);
  }
  node->childNodes = std::move(ctx.childNodes);
  // Expansions may report only the low 32 bits of their figure; it is kept
  // as given and credited back unchanged at collapse.
  node->expandBytes = bytes;
  ledger_.fetch_add(uint64_t(bytes));
  expansions_.fetch_add(1);
  {
    std::lock_guard<std::mutex> g(registryLock_);
    expanded_.insert(node);
  }
  node->state.store(DynamicNode::expanded);
}

void OnDemandRaycaster::enforceLimit(int threadIndex) {
  std::unique_lock<std::mutex> pass(collapseLock_, std::try_to_lock);
  if (!pass.owns_lock()) return; // another thread is already collapsing
  std::vector<std::tuple<uint64_t, int, DynamicNode *>> order;
  {
    std::lock_guard<std::mutex> g(registryLock_);
    order.reserve(expanded_.size());
    for (DynamicNode *n : expanded_) order.emplace_back(n->lastUse.load(std::memory_order_relaxed), -n->depth, n);
  }
  // Oldest first; among equally old ones the deepest, so children go before
  // the parents that contain them.
  std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
    return std::get<2>(a)->prim < std::get<2>(b)->prim;
  });
  for (auto &o : order) {
    if (ledger_.load() <= limit_.load()) break;
    DynamicNode *n = std::get<2>(o);
    bool alive;
    {
      // A node collapsed with an ancestor earlier in this pass waits in
      // garbage_ and is no longer listed as expanded.
      std::lock_guard<std::mutex> g(registryLock_);
      alive = expanded_.count(n) != 0;
    }
    if (alive) tryCollapse(n, threadIndex);
  }
  garbage_.clear();
}

bool OnDemandRaycaster::tryCollapse(DynamicNode *node, int threadIndex) {
  std::unique_lock<std::mutex> g(node->lock, std::try_to_lock);
  if (!g.owns_lock() || node->state.load() != DynamicNode::expanded) return false;
  node->state.store(DynamicNode::busy);
  if (node->inside.load() != 0) {
    node->state.store(DynamicNode::expanded);
    return false;
  }
  collapseLocked(node, threadIndex);
  return true;
}

void OnDemandRaycaster::collapseLocked(DynamicNode *node, int threadIndex) {
  // Children first: no ray is inside them, since every ray in a child is
  // also counted in this node.
  for (auto &c : node->childNodes) {
    if (c->state.load() != DynamicNode::expanded) continue;
    std::lock_guard<std::mutex> g(c->lock);
    c->state.store(DynamicNode::busy);
    collapseLocked(c.get(), threadIndex);
  }
  try {
    node->prim->requestCollapse(nullptr, threadIndex, this);
  } catch (...) {
    // Nothing to undo: the core forgets the children either way.
  }
  // The primitive's own collapse figure may differ from its expand figure;
  // the ledger takes back exactly what it was given.
  ledger_.fetch_sub(uint64_t(node->expandBytes));
  node->expandBytes = 0;
  node->staticChildren.reset();
  node->movingChildren.reset();
  {
    std::lock_guard<std::mutex> g(registryLock_);
    expanded_.erase(node);
    for (auto &c : node->childNodes) expanded_.erase(c.get());
  }
  for (auto &c : node->childNodes) garbage_.push_back(std::move(c));
  node->childNodes.clear();
  collapses_.fetch_add(1);
  node->state.store(DynamicNode::collapsed);
}

void OnDemandRaycaster::collapseAll(int threadIndex) {
  releaseAllHits();
  std::lock_guard<std::mutex> pass(collapseLock_);
  std::vector<DynamicNode *> tops;
  {
    std::lock_guard<std::mutex> g(registryLock_);
    for (auto &n : top_) tops.push_back(n.get());
  }
  for (DynamicNode *n : tops) {
    if (n->state.load() != DynamicNode::expanded) continue;
    std::lock_guard<std::mutex> g(n->lock);
    n->state.store(DynamicNode::busy);
    collapseLocked(n, threadIndex);
  }
  garbage_.clear();
}

void OnDemandRaycaster::clear(int threadIndex) {
  collapseAll(threadIndex);
  std::lock_guard<std::mutex> g(registryLock_);
  top_.clear();
  expanded_.clear();
}

void OnDemandRaycaster::notifyCollapse(int, GenericPrimitive *) {}

int OnDemandRaycaster::addPrimitive(int, GenericPrimitive *prim, GeometryGenerator *owner, int id) {
  auto *ctx = static_cast<ExpandContext *>(currentExpand);
  // Children can only be registered by the expand running on this thread.
  if (!prim || !ctx || ctx->raycaster != this) return 0;
  prim->owner = owner;
  prim->id = id;
  DynamicNode *child = nullptr;
  if (prim->isDynamic() == 1) {
    auto n = std::make_unique<DynamicNode>();
    n->prim = prim;
    n->moving = ctx->node->moving;
    n->depth = ctx->node->depth + 1;
    child = n.get();
    ctx->childNodes.push_back(std::move(n));
  }
  ctx->children.emplace_back(prim, child);
  return 1;
}

int OnDemandRaycaster::removePrimitive(int, GenericPrimitive *prim) {
  // The child tree of a collapsing primitive is dropped as a whole.
  return prim ? 1 : 0;
}

int OnDemandRaycaster::takeIndex() { return ids_.fetch_add(1); }

int OnDemandRaycaster::takeIndices(int n) {
  if (n <= 0) return ids_.load();
  return ids_.fetch_add(n);
}

} // namespace LUtils
