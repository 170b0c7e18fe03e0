// The scene's edit operations: each one changes the plug-in manager's
// plug-ins and, while recording is on, appends its record to the command
// queue that all scenes over that manager share.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/src/commands/param_value_codec.h"
#include "lumo/command_queue.h"
#include "lumo/lumo_plugin.h"
#include "lumo/lumo_scene.h"
#include "utils/params/plugin_parameter.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

// Changes the plug-ins of a scene through its manager and logs the edits as records in a command
// queue. Scenes built over the same manager get one shared state from a registry of weak pointers,
// so the queue, the recording switch, the current plug-in and the stored parameter values are
// common to them. An edit takes the state's recursive mutex, changes the manager first, and
// appends its record only once the change has succeeded and while recording is non-zero.
struct SceneEditState {
  std::recursive_mutex mutex;
  CommandQueue queue;
  int recording = 1;
  Plugin *current = nullptr;
  // Values set through indirectParamValueChange, by plug-in id and name;
  // each keeps the name its parameter points at.
  std::map<std::pair<uint64_t, std::string>, std::unique_ptr<DecodedParam>> values;
};

namespace {
std::mutex registryMutex;
std::map<PluginManager *, std::weak_ptr<SceneEditState>> registry;

// The registry keeps weak pointers, so a state lives only as long as something outside the map
// holds it. A new or expired slot gets a fresh state; otherwise a second scene over the same
// manager joins the first one's.
std::shared_ptr<SceneEditState> editStateFor(PluginManager *manager) {
  std::lock_guard<std::mutex> lock(registryMutex);
  std::weak_ptr<SceneEditState> &slot = registry[manager];
  std::shared_ptr<SceneEditState> s = slot.lock();
  if (!s) {
    s = std::make_shared<SceneEditState>();
    slot = s;
  }
  return s;
}

LumoPluginInterface *lumoPart(Plugin *p) {
  return p ? static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)) : nullptr;
}
} // namespace

LumoScene::LumoScene(PluginManager *manager, void *parser)
    : manager_(manager), parser_(parser), edits_(editStateFor(manager)) {}

LumoScene::~LumoScene() {
  std::lock_guard<std::mutex> lock(registryMutex);
  auto it = registry.find(manager_);
  // The scene's own reference has to go before the test below, because while it is held the slot
  // cannot look expired and would stay in the map. The registry lock spans both steps, so no new
  // scene can pick up the state in between.
  edits_.reset();
  if (it != registry.end() && it->second.expired()) registry.erase(it);
}

CommandQueue *LumoScene::getCommandQueue() { return &edits_->queue; }

void LumoScene::setRecording(int on) {
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  edits_->recording = on;
}

int LumoScene::getRecording() {
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  return edits_->recording;
}

Plugin *LumoScene::currentPlugin() {
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  return edits_->current;
}

void LumoScene::beginCurrentPlugin() {
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  if (edits_->recording && edits_->current)
    edits_->queue.add(kChangeBeginPlugin, 0, edits_->current->getInstanceId(), nullptr, 0);
}

void LumoScene::recordChange(uint32_t kind) {
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  if (edits_->recording) edits_->queue.add(kind, 0, 0, nullptr, 0);
}

int LumoScene::deletePlugin(Plugin *plugin, int) {
  if (!manager_ || !plugin) return 0;
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  // Read before the deletion, because the clean-up loop and the record need the id after the
  // plug-in is gone.
  const uint64_t id = plugin->getInstanceId();
  // A plug-in that this manager does not hold under that id is refused before any state changes.
  if (manager_->findPlugin(id) != plugin) return 0;
  if (edits_->current == plugin) edits_->current = nullptr;
  // The plug-in goes first: its list may still point at values kept here.
  const int done = manager_->deletePlugin(plugin) ? 1 : 0;
  for (auto it = edits_->values.begin(); it != edits_->values.end();)
    it = it->first.first == id ? edits_->values.erase(it) : std::next(it);
  if (done && edits_->recording) edits_->queue.add(kChangeDeletePlugin, 0, id, nullptr, 0);
  return done;
}

Plugin *LumoScene::createPlugin(uint64_t descriptorId, const char *name, uint64_t id) {
  if (!manager_) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  Plugin *p = manager_->newPluginByID(descriptorId, nullptr, id);
  if (!p) return nullptr;
  if (name) p->setName(name);
  edits_->current = p;
  if (edits_->recording) {
    // The record carries the name with its closing zero, so "abc" takes 4 bytes and a null name
    // takes 1.
    const char *n = name ? name : "";
    edits_->queue.add(kChangeCreatePlugin, descriptorId, p->getInstanceId(), n, uint32_t(std::strlen(n) + 1));
  }
  return p;
}

Plugin *LumoScene::replacePlugin(uint64_t descriptorId, uint64_t id) {
  if (!manager_) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  Plugin *old = manager_->findPlugin(id);
  if (!old) return nullptr;
  // The new plug-in is made first: when its type is unknown the old one
  // stays as it was.
  Plugin *p = manager_->newPluginByID(descriptorId, nullptr, 0);
  if (!p) return nullptr;
  // Copied into a string because the old plug-in, which holds the name, is deleted before the new
  // one is given it.
  const std::string name = old->getName() ? old->getName() : "";
  if (edits_->current == old) edits_->current = nullptr;
  manager_->deletePlugin(old);
  for (auto it = edits_->values.begin(); it != edits_->values.end();)
    it = it->first.first == id ? edits_->values.erase(it) : std::next(it);
  // The new plug-in can take over the id only now: until the deletion above, both plug-ins were in
  // the manager and the old one held it.
  if (!manager_->changePluginID(p, id)) {
    manager_->deletePlugin(p);
    return nullptr;
  }
  if (!name.empty()) p->setName(name.c_str());
  edits_->current = p;
  if (edits_->recording) {
    unsigned char v[8];
    // Lowest byte first whatever the machine's byte order: 0x0102 is stored as 02 01 followed by
    // six zero bytes.
    for (int i = 0; i < 8; ++i) v[i] = static_cast<unsigned char>(descriptorId >> (8 * i));
    edits_->queue.add(kChangeReplacePlugin, descriptorId, id, v, 8);
  }
  return p;
}

int LumoScene::indirectParamValueChange(uint64_t id, const char *name, const void *value, uint32_t valueBytes,
                                        int type) {
  // A null value is accepted only together with a length of zero.
  if (!manager_ || !name || (!value && valueBytes)) return 0;
  std::lock_guard<std::recursive_mutex> lock(edits_->mutex);
  Plugin *p = manager_->findPlugin(id);
  LumoPluginInterface *lp = lumoPart(p);
  if (!lp) return 0;
  std::unique_ptr<DecodedParam> param =
      decodeParamValue(name, static_cast<const unsigned char *>(value), valueBytes, type, manager_);
  // The decoded value is stored only after the plug-in has taken it; if it is refused, the unique
  // pointer frees it on return and the earlier value stays in the map.
  if (!param || !lp->setParameter(param->get())) return 0;
  // The replaced value may go now: the list holds the new one.
  edits_->values[{id, std::string(name)}] = std::move(param);
  edits_->current = p;
  if (edits_->recording) {
    // The payload is the name, a zero byte, the type in four bytes with the lowest first, then the
    // raw value. A parameter "gain" with a 4-byte value gives 5 + 4 + 4 = 13 bytes.
    std::string payload(name);
    payload.push_back('\0');
    unsigned char t[4];
    for (int i = 0; i < 4; ++i) t[i] = static_cast<unsigned char>(uint32_t(type) >> (8 * i));
    payload.append(reinterpret_cast<const char *>(t), 4);
    if (valueBytes) payload.append(static_cast<const char *>(value), valueBytes);
    edits_->queue.add(kChangeParamValue, 0, id, payload.data(), uint32_t(payload.size()));
  }
  return 1;
}

} // namespace LUtils
