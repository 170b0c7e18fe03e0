// The mapping-channel parameter and its record.
#include "scenemodel/params/def_geom_map_channel.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {
// Presents a mesh's mapping channels as a nested list and stores them as one record. The first
// openList picks the current channel and later ones push a part number, so the stack in openLists_
// decides what getCount counts. The value getters go through current(), which turns a bad position
// into null. Serialize and Deserialize must keep the same field order, and each channel reads and
// writes its own part.
const uint32_t kDefGeomMapChannelVersion = MakeVersion(0, 1);
// The smallest channel record: version, channel number and two absent lists.
const uint32_t kMinChannelBytes = 10;
enum { kPartVertices = 1, kPartFaces = 2 };
} // namespace

DefGeomMapChannel::DefGeomMapChannel(const char *name) : name_(name ? name : "") {}

int DefGeomMapChannel::addChannel(std::shared_ptr<GeomMapChannel> channel) {
  channels_.push_back(std::move(channel));
  return int(channels_.size()) - 1;
}

std::shared_ptr<GeomMapChannel> DefGeomMapChannel::getChannel(unsigned position) const {
  return position < channels_.size() ? channels_[position] : nullptr;
}

std::shared_ptr<GeomMapChannel> DefGeomMapChannel::findChannel(int channel) const {
  // Empty pointers are skipped because addChannel takes whatever it is given.
  for (const auto &c : channels_)
    if (c && c->channel() == channel) return c;
  return nullptr;
}

GeomMapChannel *DefGeomMapChannel::current() const {
  // The sign is tested before the cast, since -1 as size_t would be a huge position.
  if (currentChannel_ < 0 || size_t(currentChannel_) >= channels_.size()) return nullptr;
  return channels_[size_t(currentChannel_)].get();
}

int DefGeomMapChannel::getCount(double time) {
  if (openLists_.empty()) return int(channels_.size());
  GeomMapChannel *c = current();
  if (!c) return 0;
  // After openList(2) and openList(1) the stack is {0, 1}, so this counts the texture vertices of
  // the channel at position 2. After openList(2) alone the top is 0 and the count is 0.
  switch (openLists_.back()) {
  case kPartVertices: return c->tverts() ? c->tverts()->getCount(time) : 0;
  case kPartFaces: return c->faces() ? c->faces()->getCount(time) : 0;
  default: return 0;
  }
}

int DefGeomMapChannel::openList(int i) {
  if (openLists_.empty()) {
    currentChannel_ = i;
    // The 0 marks the channel level and matches neither part; the position itself is kept in
    // currentChannel_.
    openLists_.push_back(0);
  } else {
    openLists_.push_back(i);
  }
  return kListHandle;
}

void DefGeomMapChannel::closeList(int) {
  // currentChannel_ stays set, so the getters still read that channel until another first open or
  // clear().
  if (!openLists_.empty()) openLists_.pop_back();
}

int DefGeomMapChannel::getInt(int, double) {
  GeomMapChannel *c = current();
  return c ? c->channel() : 0;
}

LUtils::VectorList DefGeomMapChannel::getVectorList(double time) {
  GeomMapChannel *c = current();
  return c && c->tverts() ? c->tverts()->getVectorList(time) : LUtils::VectorList();
}

LUtils::IntList DefGeomMapChannel::getIntList(double time) {
  GeomMapChannel *c = current();
  return c && c->faces() ? c->faces()->getIntList(time) : LUtils::IntList();
}

void DefGeomMapChannel::clear() {
  channels_.clear();
  openLists_.clear();
  name_.clear();
  currentChannel_ = -1;
}

bool DefGeomMapChannel::Serialize(QuickArchive &archive) {
  archive.WriteUInt(kDefGeomMapChannelVersion);
  archive.WriteString(name_);
  archive.WriteLength(uint32_t(channels_.size()));
  for (const auto &c : channels_)
    if (!c || !c->Serialize(archive)) return false;
  return true;
}

bool DefGeomMapChannel::Deserialize(QuickArchive &archive) {
  RecordReadCheck check(archive);
  uint32_t version = 0;
  archive.ReadUInt(version);
  if (version != kDefGeomMapChannelVersion) return false;
  // Comes after the version test, so a record of another version leaves the existing channels and
  // name in place.
  clear();
  archive.ReadString(name_);
  uint32_t n = 0;
  // With a minimum of 10 bytes per channel, a count of 3 needs at least 30 bytes left.
  if (!archive.ReadCount(n, kMinChannelBytes)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    // The 1 is a placeholder that the channel's own Deserialize replaces.
    auto channel = std::make_shared<GeomMapChannel>(1);
    if (!ReadNestedRecord(archive, *channel)) return false;
    channels_.push_back(channel);
  }
  return check.Passed(true);
}

} // namespace TmkLumoCore
