// Writes and reads the scene model's serializable parameters for Python's
// struct-based checks. One command a line; archives travel as hex.
//   write-tverts | write-channel | write-mapset         -> hex of the record
//   read-vectors|read-ints|read-channel|read-mapset HEX  -> what was read
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/params/def_geom_map_channel.h"
#include "scenemodel/params/geom_map_channel.h"
#include "scenemodel/params/serial_list_params.h"

using namespace TmkLumoCore;

namespace {

// Turns each line of input into a line of output: main cuts it into a command and an argument, and
// run answers. A write command fills an object with fixed values, serializes it and returns the
// archive through toHex. A read command rebuilds an archive with fromHex, deserializes it into an
// object made with other values, and reports the result and what that object then holds. No object
// outlives its command, so commands may come in any order.
std::string toHex(const QuickArchive &a) {
  QuickArchive copy(a);
  std::string out;
  char b = 0;
  static const char digits[] = "0123456789abcdef";
  for (unsigned i = 0; i < a.WritePosition(); ++i) {
    copy.GetByte(&b);
    // char may be signed: 0xC3 would be -61 and index before the table. Through uint8_t it is 195,
    // which gives digits 12 and 3, "c3".
    out.push_back(digits[uint8_t(b) >> 4]);
    out.push_back(digits[uint8_t(b) & 15]);
  }
  return out;
}

QuickArchive fromHex(const std::string &h) {
  std::string bytes;
  // Two digits make a byte, so "0aff" becomes 0x0A, 0xFF. An odd last digit is dropped, and empty
  // text gives no bytes. The argument must be hex, as std::stoi throws on a pair that does not
  // start with a number.
  for (size_t i = 0; i + 1 < h.size(); i += 2) bytes.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
  return QuickArchive(bytes.data(), unsigned(bytes.size()));
}

std::string describe(DefSerialVectorListParam *v) {
  if (!v) return "null";
  std::ostringstream out;
  out << v->getName() << ":" << v->count();
  for (int i = 0; i < v->count(); ++i) out << " " << v->at(i).x << "," << v->at(i).y << "," << v->at(i).z;
  return out.str();
}

std::string describe(DefSerialIntListParam *v) {
  if (!v) return "null";
  std::ostringstream out;
  out << v->getName() << ":" << v->count();
  for (int i = 0; i < v->count(); ++i) out << " " << v->at(i);
  return out.str();
}

std::string run(const std::string &cmd, const std::string &arg) {
  if (cmd == "write-tverts") {
    DefSerialVectorListParam list("tverts");
    list.append(LUtils::Vector(1.0f, 2.0f, 3.0f));
    list.append(LUtils::Vector(4.5f, -5.0f, 6.25f));
    QuickArchive a;
    list.Serialize(a);
    return toHex(a);
  }
  if (cmd == "write-channel" || cmd == "write-mapset") {
    auto channel = std::make_shared<GeomMapChannel>(3);
    channel->addFace(0, 1, 2);
    for (int i = 0; i < 3; ++i) channel->addTVert(LUtils::Vector(float(i), 0.5f, -1.0f));
    QuickArchive a;
    if (cmd == "write-channel") {
      channel->Serialize(a);
    } else {
      DefGeomMapChannel set("channels");
      set.addChannel(channel);
      // A second channel without faces or vertices, so the set carries an empty one as well.
      set.addChannel(std::make_shared<GeomMapChannel>(7));
      set.Serialize(a);
    }
    return toHex(a);
  }
  QuickArchive a = fromHex(arg);
  if (cmd == "read-vectors") {
    DefSerialVectorListParam list("before");
    // Content the archive does not hold, so a read that adds to the list instead of replacing it
    // shows in the reply.
    list.append(LUtils::Vector(7.0f, 7.0f, 7.0f));
    const bool ok = list.Deserialize(a);
    return std::string(ok ? "ok " : "fail ") + describe(&list);
  }
  if (cmd == "read-ints") {
    DefSerialIntListParam list("before");
    list.append(77);
    const bool ok = list.Deserialize(a);
    return std::string(ok ? "ok " : "fail ") + describe(&list);
  }
  if (cmd == "read-channel") {
    GeomMapChannel channel(5);
    const bool ok = channel.Deserialize(a);
    // Touch both lists: a list the read destroyed must not be reachable.
    return std::string(ok ? "ok " : "fail ") + std::to_string(channel.channel()) + " " + describe(channel.faces()) +
           " | " + describe(channel.tverts());
  }
  if (cmd == "read-mapset") {
    DefGeomMapChannel set("before");
    const bool ok = set.Deserialize(a);
    std::string out = std::string(ok ? "ok " : "fail ") + set.getName() + ":" + std::to_string(set.channelCount());
    for (size_t i = 0; i < set.channelCount(); ++i) out += " " + std::to_string(set.getChannel(unsigned(i))->channel());
    return out;
  }
  return "unknown command";
}

} // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    // Without a space, find gives npos and substr takes the whole line as the command.
    const std::string cmd = line.substr(0, space);
    const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
    // The flush lets a caller wait for this reply before it sends the next line.
    std::cout << run(cmd, arg) << "\n" << std::flush;
  }
  return 0;
}
