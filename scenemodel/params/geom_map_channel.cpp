// The mapping-channel record.
#include "scenemodel/params/geom_map_channel.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {
// Keeps one channel's number, face list and texture-vertex list, and copies, writes or reads them
// together. The list pointers may refer to a caller's lists or to ones held by holder_.
// Deserialize can leave either pointer null, so the other methods test them before use.
const uint32_t kGeomMapChannelVersion = MakeVersion(0, 1);
}

GeomMapChannel::GeomMapChannel(int channel, DefSerialIntListParam *faces, DefSerialVectorListParam *tverts)
    : faces_(faces), tverts_(tverts), channel_(channel) {
  // Only lists made here are tracked; tracking a caller's list would destroy it along with the
  // channel.
  if (!faces_) faces_ = holder_.track(new DefSerialIntListParam("faces"));
  if (!tverts_) tverts_ = holder_.track(new DefSerialVectorListParam("tverts"));
}

void GeomMapChannel::addFace(int a, int b, int c, double) {
  if (!faces_) return;
  // Faces are stored flat, three indices each, so face 2 occupies items 6 to 8.
  faces_->append(a);
  faces_->append(b);
  faces_->append(c);
}

void GeomMapChannel::addTVert(const LUtils::Vector &v, double) {
  if (tverts_) tverts_->append(v);
}

std::shared_ptr<GeomMapChannel> GeomMapChannel::Clone() {
  // The new channel is built without lists and so makes its own, which gives the loops below
  // something to fill.
  auto copy = std::make_shared<GeomMapChannel>(channel_);
  if (faces_) {
    copy->faces_->setCount(faces_->count());
    for (int i = 0; i < faces_->count(); ++i) *copy->faces_->item(i) = faces_->at(i);
  }
  if (tverts_) {
    copy->tverts_->setCount(tverts_->count());
    for (int i = 0; i < tverts_->count(); ++i) *copy->tverts_->item(i) = tverts_->at(i);
  }
  return copy;
}

bool GeomMapChannel::Serialize(QuickArchive &archive) {
  archive.WriteUInt(kGeomMapChannelVersion);
  archive.WriteInt(channel_);
  archive.WriteBool(faces_ != nullptr);
  if (faces_ && !faces_->Serialize(archive)) return false;
  archive.WriteBool(tverts_ != nullptr);
  if (tverts_ && !tverts_->Serialize(archive)) return false;
  return true;
}

bool GeomMapChannel::Deserialize(QuickArchive &archive) {
  RecordReadCheck check(archive);
  uint32_t version = 0;
  archive.ReadUInt(version);
  // Returning before the tracker is cleared keeps the old lists and number for a record of another
  // version.
  if (version != kGeomMapChannelVersion) return false;
  // The tracker destroys the lists it held, so neither pointer may outlive
  // this point unless a new list takes its place.
  holder_.clear();
  faces_ = nullptr;
  tverts_ = nullptr;
  int32_t channel = 0;
  archive.ReadInt(channel);
  channel_ = channel;

  bool present = false;
  archive.ReadBool(present);
  if (present) {
    faces_ = holder_.track(new DefSerialIntListParam("faces"));
    if (!ReadNestedRecord(archive, *faces_)) return false;
  }
  // Reset so that the face list's flag cannot stand in for this one if the read leaves it unset.
  present = false;
  archive.ReadBool(present);
  if (present) {
    tverts_ = holder_.track(new DefSerialVectorListParam("tverts"));
    if (!ReadNestedRecord(archive, *tverts_)) return false;
  }
  return check.Passed(true);
}

} // namespace TmkLumoCore
