// IESProfile::load: the one reader of LM-63 files. Lines before the TILT
// line are skipped whatever they hold; after it the file is a stream of
// numbers split by blanks, tabs, line ends and commas, read with
// std::from_chars (never the locale) and checked against what remains of the
// file before anything is allocated for them.
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "plugins/lights/LightIES/ies_profile.h"

namespace LumoTextures {

namespace {

// Reads the file through a fixed buffer, keeping count of the bytes not yet
// taken, so that no line or token costs more memory than its bound.
class IESTextReader {
public:
  bool open(const char *path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (ec) return false;
    in.open(p, std::ios::binary);
    left = size;
    return bool(in);
  }

  // The bytes of the file not read yet.
  uint64_t remaining() const { return left; }

  // The next line without its LF and a trailing CR, at most `keep`
  // characters of it kept; false at the end of the file.
  bool line(std::string &out, size_t keep) {
    out.clear();
    int c = get();
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
      if (out.size() < keep) out.push_back(char(c));
      c = get();
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return true;
  }

  // The next token, at most maxToken characters (a longer one is not a
  // number of this format: false, and bad() says so); false at the end.
  bool token(std::string &out) {
    out.clear();
    int c = get();
    while (c >= 0 && isDelimiter(c)) c = get();
    if (c < 0) return false;
    while (c >= 0 && !isDelimiter(c)) {
      if (out.size() >= maxToken) {
        tooLong = true;
        return false;
      }
      out.push_back(char(c));
      c = get();
    }
    return true;
  }
  bool bad() const { return tooLong; }

private:
  static constexpr size_t maxToken = 64;
  static bool isDelimiter(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }
  int get() {
    if (pos == len) {
      if (!in) return -1;
      in.read(buffer, sizeof buffer);
      len = size_t(in.gcount());
      pos = 0;
      if (len == 0) return -1;
    }
    if (left) --left;
    return static_cast<unsigned char>(buffer[pos++]);
  }

  std::ifstream in;
  char buffer[16384];
  size_t pos = 0, len = 0;
  uint64_t left = 0;
  bool tooLong = false;
};

// "TILT=" at the start of a line, in any case.
bool isTiltLine(const std::string &line) {
  static const char key[] = "TILT=";
  if (line.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != key[i]) return false;
  }
  return true;
}

bool equalsFolded(const std::string &a, const char *b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != b[i]) return false;
  }
  return true;
}

// The whole token as a number; one leading '+' is accepted. Non-finite
// values are not numbers of this format.
// The token without one leading '+' (from_chars takes only '-'); "+-1" is
// not a number.
const char *withoutPlus(const std::string &t) {
  const char *b = t.data();
  if (*b == '+') ++b;
  return *b == '-' && b != t.data() ? nullptr : b;
}

bool parseFloat(const std::string &t, float &out) {
  const char *b = withoutPlus(t), *e = t.data() + t.size();
  if (!b || b == e) return false;
  const std::from_chars_result r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

bool parseInt(const std::string &t, int &out) {
  const char *b = withoutPlus(t), *e = t.data() + t.size();
  if (!b || b == e) return false;
  const std::from_chars_result r = std::from_chars(b, e, out, 10);
  return r.ec == std::errc() && r.ptr == e;
}

// The reader's steps after the TILT line: each false means the file does
// not follow the format.
class IESParser {
public:
  explicit IESParser(IESTextReader &r) : in(r) {}

  bool number(float &out) { return in.token(tok) && parseFloat(tok, out); }
  bool count(int &out) { return in.token(tok) && parseInt(tok, out); }
  // The table's numbers, none smaller than the one before; those the file
  // ends before stay 0 and are counted in missing.
  bool ascending(std::vector<float> &out, int &missing) {
    for (size_t k = 0; k < out.size(); ++k) {
      if (!in.token(tok)) {
        missing = int(out.size() - k);
        return !in.bad();
      }
      if (!parseFloat(tok, out[k])) return false;
      if (k > 0 && out[k] < out[k - 1]) return false;
    }
    return true;
  }
  // The tilt block: geometry, a pair count and as many angles and factors,
  // wherever its lines break. Read past, never applied.
  bool skipTilt() {
    int geometry = 0, pairs = 0;
    if (!count(geometry) || !count(pairs) || pairs < 0) return false;
    if (2 * uint64_t(pairs) > in.remaining()) return false;
    float x;
    for (int k = 0; k < 2 * pairs; ++k) {
      if (!number(x)) return false;
    }
    return true;
  }
  // The candela table in file order; values missing at the end are 0 (and
  // counted), any other token that is not a number is an error.
  bool candela(std::vector<float> &out, float multiplier, float ballast, int &missing) {
    for (size_t k = 0; k < out.size(); ++k) {
      if (!in.token(tok)) {
        missing = int(out.size() - k);
        return !in.bad();
      }
      if (!parseFloat(tok, out[k])) return false;
      out[k] = out[k] * multiplier * ballast;
    }
    return true;
  }

private:
  IESTextReader &in;
  std::string tok;
};

// The largest table (vertical x horizontal count) read from a file too short
// to hold it: 4 MB of values, hundreds of times a real luminaire's.
constexpr uint64_t kMaxShortTable = uint64_t(1) << 20;

LUtils::ErrorCode formatError(const char *path) {
  return LUtils::ErrorCode(nullptr, 1, "Error in IES profile format \"%s\"", path);
}

// A table of n floats, or false when memory runs out.
bool allocate(std::vector<float> &table, size_t n) {
  // The library's operator new throws on failure (not only std::bad_alloc).
  try {
    table.assign(n, 0.0f);
    return true;
  } catch (...) {
    table.clear();
    return false;
  }
}

} // namespace

int IESProfile::shapeClass(float w, float l, float h) {
  if (w == 0.0f && l == 0.0f && h == 0.0f) return 0;
  if (w >= 0.0f && l >= 0.0f && h >= 0.0f) return 1;
  if (w < 0.0f && l == 0.0f && h == 0.0f) return 2;
  if (w < 0.0f && l == 0.0f && h < 0.0f) return 3;
  if (w < 0.0f && l == 0.0f && h > 0.0f) return 4;
  if (w == 0.0f && l > 0.0f && h < 0.0f) return 5;
  if (w > 0.0f && l == 0.0f && h < 0.0f) return 6;
  if (w < 0.0f && l > 0.0f && h >= 0.0f) return 7;
  if (w > 0.0f && l < 0.0f && h >= 0.0f) return 8;
  if (w < 0.0f && l > 0.0f && h < 0.0f) return 9;
  if (w > 0.0f && l < 0.0f && h < 0.0f) return 10;
  return 0;
}

void IESProfile::clear() { *this = IESProfile(); }

LUtils::ErrorCode IESProfile::load(const char *path) {
  clear();
  if (!path || !*path) return LUtils::ErrorCode(nullptr, 1, "No IES profile specified");
  IESTextReader in;
  if (!in.open(path)) return LUtils::ErrorCode(nullptr, 1, "Cannot open IES profile \"%s\"", path);

  std::string line;
  bool found = false;
  while (!found && in.line(line, 511)) found = isTiltLine(line);
  if (!found) return LUtils::ErrorCode(nullptr, 1, "File \"%s\" does not contain photometric data", path);
  const size_t first = line.find_first_not_of(" \t", 5);
  const std::string word =
      first == std::string::npos ? "" : line.substr(first, line.find_first_of(" \t", first) - first);

  IESParser p(in);
  if (equalsFolded(word, "INCLUDE") && !p.skipTilt()) return formatError(path);

  int lamps = 0, nV = 0, nH = 0, photometric = 0, units = 0;
  float lumens = 0.0f, multiplier = 0.0f, w = 0.0f, l = 0.0f, h = 0.0f;
  float ballast = 0.0f, ballastLamp = 0.0f, watts = 0.0f;
  if (!p.count(lamps) || !p.number(lumens) || !p.number(multiplier) || !p.count(nV) || !p.count(nH) ||
      !p.count(photometric) || !p.count(units) || !p.number(w) || !p.number(l) || !p.number(h) || !p.number(ballast) ||
      !p.number(ballastLamp) || !p.number(watts))
    return formatError(path);
  // Every angle and value takes at least one byte of what is left; a file
  // that ends before its tables is read with zeros for the rest, up to a
  // table no real luminaire comes near, so that a count alone never sizes
  // the memory taken.
  const uint64_t v64 = uint64_t(nV), h64 = uint64_t(nH);
  if (nV < 1 || nH < 1) return formatError(path);
  if (v64 + h64 + v64 * h64 > in.remaining() && v64 * h64 > kMaxShortTable) return formatError(path);

  IESProfile out;
  out.totalLumens = float(lamps) * lumens;
  out.unit = units == 1 ? feet : meters;
  out.width = w;
  out.length = l;
  out.height = h;
  out.shape = shapeClass(w, l, h);
  out.type = photometric;
  if (!allocate(out.vAngles, size_t(nV)))
    return LUtils::ErrorCode(nullptr, 1, "Could not allocate memory for %i vertical angles for IES profile \"%s\"", nV,
                             path);
  if (!allocate(out.hAngles, size_t(nH)))
    return LUtils::ErrorCode(nullptr, 1, "Could not allocate memory for %i horizontal angles for IES profile \"%s\"",
                             nH, path);
  if (!p.ascending(out.vAngles, out.missing.vertical) || !p.ascending(out.hAngles, out.missing.horizontal))
    return formatError(path);

  const float h0 = out.hAngles.front(), hN = out.hAngles.back();
  if (photometric == typeC) {
    if (hN < 90.001f) {
      out.mirrorX = out.mirrorY = true;
    } else if (hN < 180.001f) {
      out.mirrorY = true;
    } else if (std::fabs(hN - 270.0f) < 1e-6f && std::fabs(h0 - 90.0f) < 0.001f) {
      out.backHalf = true;
    }
  } else if (std::fabs(h0) < 1e-5f && hN <= 90.0001f) {
    out.mirrorY = true;
  }

  std::vector<float> values;
  if (!allocate(values, size_t(v64 * h64)) || !p.candela(values, multiplier, ballast, out.missing.candela))
    return formatError(path);
  out.candela.swap(values);
  *this = std::move(out);
  return LUtils::ErrorCode();
}

} // namespace LumoTextures
