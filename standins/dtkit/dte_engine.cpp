// The engine's process-wide state: whether it started and the node kinds its
// component files registered.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "standins/dtkit/dte_program.h"

namespace dte {
namespace {

constexpr std::uintmax_t maxComponentBytes = 64 * 1024;
const char *const knownKinds[] = {"constant", "tweak", "input", "checker", "mix"};

enum Failure : int { noFailure, plainFailure, throwingFailure };
// One slot per KitCall, holding the failure armed for its next call. Static storage starts at
// zero, which is noFailure.
std::atomic<int> failures[int(KitCall::count)];

// The lock guards both other members; every function that touches them takes it first.
struct Engine {
  std::mutex lock;
  bool initialised = false;
  std::set<std::string> kinds;
};

Engine &engine() {
  static Engine e;
  return e;
}

bool known(const std::string &kind) {
  for (const char *k : knownKinds)
    if (kind == k) return true;
  return false;
}

// Reads one component file into out; false when it is not one.
bool readComponent(const std::filesystem::path &file, std::set<std::string> &out) {
  std::error_code ec;
  // The size is checked before anything is read, so an oversized file is turned down without
  // loading it.
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size > maxComponentBytes) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string a, b, rest;
    words >> a >> b;
    // A third word rejects the whole file, so "node mix # note" fails: comments need a line of
    // their own, with '#' as its first character.
    if (words >> rest) return false;
    if (!header) {
      // The first line that is neither empty nor a comment must be the header, and a second "dtc
      // 1" further down fails as an unknown entry.
      if (a != "dtc" || b != "1") return false;
      header = true;
    } else if (a != "node" || !known(b)) {
      return false;
    } else {
      out.insert(b);
    }
  }
  // False for a file with only comments or nothing at all, as no header was seen.
  return header;
}

} // namespace

bool injectedFailure(KitCall call) {
  // The exchange reads and disarms the slot in one step, so an armed failure hits exactly one
  // call, even when this throws.
  const int f = failures[int(call)].exchange(noFailure);
  if (f == throwingFailure) throw std::runtime_error("injected kit failure");
  return f == plainFailure;
}

void failNextForTests(KitCall call, bool throws) {
  failures[int(call)].store(throws ? throwingFailure : plainFailure);
}

bool kindRegistered(const std::string &kind) {
  Engine &e = engine();
  std::lock_guard<std::mutex> g(e.lock);
  return e.kinds.count(kind) != 0;
}

bool initEngine() {
  if (injectedFailure(KitCall::init)) return false;
  Engine &e = engine();
  std::lock_guard<std::mutex> g(e.lock);
  e.initialised = true;
  return true;
}

bool addComponentFolder(const char *folder) {
  if (injectedFailure(KitCall::addFolder) || !folder || !*folder) return false;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return false;
  // Kinds gather here and reach the engine only after the whole folder has parsed, so one bad file
  // leaves the registered set as it was. Duplicates across files merge in the set.
  std::set<std::string> found;
  int files = 0;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    if (it->path().extension() != ".dtc" || !it->is_regular_file(ec)) continue;
    if (!readComponent(it->path(), found)) return false;
    ++files;
  }
  if (files == 0) return false;
  Engine &e = engine();
  std::lock_guard<std::mutex> g(e.lock);
  e.kinds.insert(found.begin(), found.end());
  return true;
}

// The result is dropped because there is no failure value to return; only an injected throw
// reaches the caller.
void finishRegistration() { injectedFailure(KitCall::finish); }

DTE_Instance *createInstance(int threads, int) {
  if (injectedFailure(KitCall::create)) return nullptr;
  {
    Engine &e = engine();
    std::lock_guard<std::mutex> g(e.lock);
    if (!e.initialised) return nullptr;
  }
  // Thread counts below one are raised, so 0 and -3 both give 1.
  return new DTE_Instance(threads < 1 ? 1 : threads);
}

void destroyInstance(DTE_Instance *instance) {
  // Ownership is taken before the injected failure can throw, so the instance is freed on that
  // path too.
  std::unique_ptr<DTE_Instance> gone(instance);
  injectedFailure(KitCall::destroy);
}

void resetEngineForTests() {
  Engine &e = engine();
  std::lock_guard<std::mutex> g(e.lock);
  e.initialised = false;
  e.kinds.clear();
  // Armed failures are cleared as well, so one test's leftover cannot strike in the next.
  for (auto &f : failures) f.store(noFailure);
}

} // namespace dte
