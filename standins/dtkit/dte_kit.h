// The procedural-shader kit: a small engine that registers node kinds from
// component files, loads shader files into immutable programs and evaluates
// their channels at a shading point. It depends on nothing of the renderer.
//
// Threads: engine calls (initialise, add folder, finish registration, create,
// load, destroy) are made from one thread at a time. Evaluate keeps all of its
// state on the caller's stack, so any number of threads may evaluate one
// loaded instance at once.
//
// Component file (*.dtc, UTF-8): a first line "dtc 1", then one line
// "node <kind>" per node kind the component provides; '#' starts a comment
// line. Known kinds: constant, tweak, input, checker, mix.
//
// Shader file (*.dsts, UTF-8, at most 1 MiB, lines at most 4096 bytes):
//   dsts 1                          version header, first line
//   kind shader                     "shader" loads with status 4, any other
//                                   word with status 2
//   tweak <name> <code> <default>   code 1/6/7 float, 2/3 int, 5 colour
//                                   (three numbers), 4 string (one word)
//   channel <n> <expression>        n in 0..31, each channel at most once
// Expressions (numbers use '.' decimals whatever the process locale):
//   1.5                    the value (1.5, 1.5, 1.5)
//   constant(r, g, b)      a colour or vector; constant(x) broadcasts
//   tweak(name)            the tweak's value (list value, else its default)
//   input(w)               input words w, w+1, w+2 (words past 15 read 0)
//   checker(s, a, b)       a or b by the parity of floor(point * s.x)
//   mix(a, b, t)           a + (b - a) * t.x
// Nesting is limited to 256 levels, a shader to 64 tweaks and 4096 nodes.
// Channels not given answer the input normal (21), 1 (22 and 9), 1.55 (16),
// else 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dte {

// Sixteen 32-bit words; word 13 holds the channel index as an integer.
struct EvalInput {
  float words[16] = {};
  void setChannel(int32_t channel);
  int32_t channel() const;
};

// One tweak passed to Evaluate: the tag from Tweak_AccessTag and three words
// holding an int32, a float or a colour, as the tweak's type says.
struct TweakValue {
  int32_t tag = -1;
  const void *value = nullptr;
};

enum Status : int { statusFailed = 0, statusOtherKind = 2, statusShader = 4 };

constexpr int maxChannels = 32;
constexpr int maxNesting = 256;

struct Program;

class DTE_Instance {
public:
  explicit DTE_Instance(int threads);
  ~DTE_Instance();
  DTE_Instance(const DTE_Instance &) = delete;
  DTE_Instance &operator=(const DTE_Instance &) = delete;

  // Replaces the loaded program; a file that does not parse leaves status 0.
  void Load(const char *path);
  int status() const { return loadStatus; }
  int threads() const { return threadCount; }
  // The tweak's tag, -1 when the shader has no tweak of that name.
  int Tweak_AccessTag(const char *name) const;
  // The tweak's type code, 0 when absent.
  int Tweak_Type(const char *name) const;
  // Channel input.channel() at the input; out receives three floats.
  void Evaluate(const EvalInput &input, const TweakValue *tweaks, int count, float out[3]) const;
  // Evaluate calls per channel since the last Load (for tests).
  uint64_t callCount(int channel) const;

private:
  std::unique_ptr<const Program> program;
  mutable std::atomic<uint64_t> calls[maxChannels];
  int loadStatus = statusFailed;
  int threadCount = 1;
};

// The one engine of the process.
bool initEngine();
// Registers the node kinds of every *.dtc file in the folder; false when the
// folder holds none or one does not parse.
bool addComponentFolder(const char *folder);
void finishRegistration();
// Null before a successful initEngine.
DTE_Instance *createInstance(int threads, int reserved);
void destroyInstance(DTE_Instance *instance);

// Parses shader text against the registered kinds (exposed for tests of the
// reader); status as Load leaves it.
int parseShader(const std::string &text, std::unique_ptr<const Program> &out);
// Forgets every registered kind and the initialised state (for tests).
void resetEngineForTests();

// The engine calls a test can make fail once, to see how a caller copes.
enum class KitCall : int { init, addFolder, finish, create, load, destroy, count };
// The next call of `call` fails: by throwing std::runtime_error when
// `throws` is set, else by its failure result (false, null, status 0;
// finish and destroy can only throw). The engine does its work regardless
// of a throw from destroy.
void failNextForTests(KitCall call, bool throws);

} // namespace dte
