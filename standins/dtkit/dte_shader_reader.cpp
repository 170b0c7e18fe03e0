// The one reader of shader files: every length, count and nesting depth is
// checked against the bytes read; anything malformed gives status 0.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "standins/dtkit/dte_program.h"

namespace dte {
namespace {

// Turns shader text into a Program in one pass. parseShader walks the text line by line, requires
// the header on the first one, and hands tweak and channel lines to their own parsers, which fill
// the same Program. A channel's expression is compiled by recursive descent into postfix code,
// arguments before their operator, so that running it needs only a value stack. Tweak names become
// indexes while parsing, so a tweak line must stand before the channel that uses it. The Program
// reaches the caller only at the end; a failure leaves the caller's pointer empty.
constexpr size_t maxLineBytes = 4096;

// The cast matters: a negative char passed to isalnum is undefined behaviour.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class ExprParser {
public:
  ExprParser(const std::string &s, const Program &p, std::vector<Instr> &out) : text(s), prog(p), code(out) {}

  bool parseAll() {
    if (!expr(1)) return false;
    skipSpace();
    return pos == text.size();
  }

private:
  // Held by value because channelLine passes a temporary substring, which is gone once the
  // constructor returns.
  const std::string text;
  const Program &prog;
  std::vector<Instr> &code;
  size_t pos = 0;
  int depthSeen = 0;

  void skipSpace() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  }
  bool take(char c) {
    skipSpace();
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // from_chars stops at the first byte that cannot belong to the number, so "0.5,1" gives 0.5 and
  // leaves the comma. It also accepts inf and nan, which the finite check refuses.
  bool number(float &v) {
    skipSpace();
    const char *b = text.data() + pos, *e = text.data() + text.size();
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    pos += size_t(r.ptr - b);
    return true;
  }
  std::string word() {
    skipSpace();
    size_t s = pos;
    while (pos < text.size() && isNameChar(text[pos])) ++pos;
    return text.substr(s, pos - s);
  }
  bool emit(const Instr &i) {
    if (code.size() >= size_t(maxNodes)) return false;
    code.push_back(i);
    return true;
  }
  bool expr(int depth) {
    // Depth starts at 1 and grows by one per nested argument. The limit bounds this recursion as
    // well as the value stack that maxStack sizes.
    if (depth > maxNesting) return false;
    skipSpace();
    if (pos >= text.size()) return false;
    const char c = text[pos];
    if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      Instr i;
      // from_chars takes a leading minus but no plus, so the plus is stepped over here.
      if (c == '+') ++pos;
      if (!number(i.value[0])) return false;
      i.value[1] = i.value[2] = i.value[0];
      return emit(i);
    }
    const std::string kind = word();
    if (kind.empty() || !kindRegistered(kind) || !take('(')) return false;
    Instr i;
    if (kind == "constant") {
      if (!number(i.value[0])) return false;
      if (take(',')) {
        if (!number(i.value[1]) || !take(',') || !number(i.value[2])) return false;
      } else {
        i.value[1] = i.value[2] = i.value[0];
      }
    } else if (kind == "tweak") {
      const std::string name = word();
      i.op = Op::pushTweak;
      i.index = -1;
      // tweakLine refuses duplicate names, so at most one tweak matches.
      for (size_t t = 0; t < prog.tweaks.size(); ++t)
        if (prog.tweaks[t].name == name) i.index = int32_t(t);
      if (i.index < 0) return false;
    } else if (kind == "input") {
      float w = 0.0f;
      // The range is checked before the cast, since converting a float that int cannot hold is
      // undefined. 3.5 fails the last test, because int(3.5) is 3.
      if (!number(w) || w < 0.0f || w > 15.0f || w != float(int(w))) return false;
      i.op = Op::pushInput;
      i.index = int32_t(w);
    } else {
      // Each argument emits its own code first: mix(1, 0, input(2)) becomes two constant pushes,
      // an input push, then mix.
      const int args = 3;
      for (int a = 0; a < args; ++a)
        if ((a > 0 && !take(',')) || !expr(depth + 1)) return false;
      i.op = kind == "checker" ? Op::checker : Op::mix;
    }
    return take(')') && emit(i);
  }
};

// The whole string must be used up, so "12x" fails.
bool parseInt(const std::string &s, int &v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseFloat(const std::string &s, float &v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Stops after maxWords + 1 words: enough for a caller to see that there are too many without
// splitting the rest.
std::vector<std::string> splitWords(const std::string &line, size_t maxWords) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size() && w.size() <= maxWords) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t s = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > s) w.push_back(line.substr(s, i - s));
  }
  return w;
}

bool tweakLine(const std::string &line, Program &p) {
  const std::vector<std::string> w = splitWords(line, 6);
  if (w.size() < 4 || p.tweaks.size() >= size_t(maxTweaks)) return false;
  Tweak t;
  t.name = w[1];
  for (char c : t.name)
    if (!isNameChar(c)) return false;
  for (const Tweak &o : p.tweaks)
    if (o.name == t.name) return false;
  if (!parseInt(w[2], t.code)) return false;
  switch (t.code) {
  case 1: case 6: case 7: case 2: case 3: {
    if (w.size() != 4) return false;
    // Codes 2 and 3 take whole numbers only, so "1.5" fails for them; the single value then fills
    // all three fallback entries.
    if (t.code == 2 || t.code == 3) {
      int v = 0;
      if (!parseInt(w[3], v)) return false;
      t.fallback[0] = float(v);
    } else if (!parseFloat(w[3], t.fallback[0])) {
      return false;
    }
    t.fallback[1] = t.fallback[2] = t.fallback[0];
    break;
  }
  case 5:
    if (w.size() != 6) return false;
    for (int k = 0; k < 3; ++k)
      if (!parseFloat(w[size_t(3 + k)], t.fallback[k])) return false;
    break;
  // The fourth word must be there but is not kept; the fallback stays zero.
  case 4:
    if (w.size() != 4) return false;
    break;
  default:
    return false;
  }
  p.tweaks.push_back(std::move(t));
  return true;
}

bool channelLine(const std::string &line, Program &p) {
  size_t s = std::strlen("channel");
  while (s < line.size() && line[s] == ' ') ++s;
  size_t e = s;
  while (e < line.size() && std::isdigit(static_cast<unsigned char>(line[e]))) ++e;
  int n = -1;
  // The range test comes before given[n] is read, so the index is valid there. A second line for
  // the same channel fails.
  if (e == s || e - s > 2 || !parseInt(line.substr(s, e - s), n) || n >= maxChannels || p.given[n]) return false;
  std::vector<Instr> code;
  ExprParser ep(line.substr(e), p, code);
  if (!ep.parseAll()) return false;
  p.code[n] = std::move(code);
  p.given[n] = true;
  return true;
}

} // namespace

int parseShader(const std::string &text, std::unique_ptr<const Program> &out) {
  out.reset();
  if (text.find('\0') != std::string::npos) return statusFailed;
  auto p = std::make_unique<Program>();
  size_t at = 0;
  int lineNo = 0;
  bool haveKind = false;
  std::string kind;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end - at > maxLineBytes) return statusFailed;
    std::string line = text.substr(at, end - at);
    // After a last line without a newline this is one past the size, which ends the loop.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The header must be the very first line; a blank or comment line before it fails.
    if (lineNo++ == 0) {
      if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      if (splitWords(line, 3) != std::vector<std::string>{"dsts", "1"}) return statusFailed;
      continue;
    }
    const std::vector<std::string> w = splitWords(line, 1);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "kind") {
      const std::vector<std::string> k = splitWords(line, 3);
      if (haveKind || k.size() != 2) return statusFailed;
      kind = k[1];
      haveKind = true;
    } else if (w[0] == "tweak") {
      if (!tweakLine(line, *p)) return statusFailed;
    } else if (w[0] == "channel") {
      if (!channelLine(line, *p)) return statusFailed;
    } else {
      return statusFailed;
    }
  }
  if (!haveKind) return statusFailed;
  // A file of another kind has passed the same line checks and is handed out too; only its status
  // differs.
  p->status = kind == "shader" ? statusShader : statusOtherKind;
  // Read before the move, which leaves p null.
  const int status = p->status;
  out = std::move(p);
  return status;
}

} // namespace dte
