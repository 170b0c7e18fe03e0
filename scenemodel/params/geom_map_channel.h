// GeomMapChannel: one mapping channel of a mesh (texture vertices and the
// faces that index them) as a stored record.
//
// Record (version 0.1): the channel number, then for the face list and for
// the texture-vertex list a present flag and, when set, the list's record.
#pragma once

#include <memory>

#include "scenemodel/params/param_tracker.h"
#include "scenemodel/params/serial_list_params.h"

namespace TmkLumoCore {

// Lists passed to the constructor stay the caller's; lists the channel makes
// itself ("faces", "tverts", and those made by Deserialize) are owned by its
// tracker. One thread at a time.
class GeomMapChannel : public TormakSerializable {
public:
  explicit GeomMapChannel(int channel, DefSerialIntListParam *faces = nullptr,
                          DefSerialVectorListParam *tverts = nullptr);
  ~GeomMapChannel() override = default;

  bool Serialize(QuickArchive &archive) override;
  // A failed read leaves no list pointer behind that the cleared tracker
  // has destroyed.
  bool Deserialize(QuickArchive &archive) override;
  // A new channel with the same number and its own copies of both lists (a
  // list this channel lacks is empty in the clone).
  virtual std::shared_ptr<GeomMapChannel> Clone();

  // time is not used.
  void addFace(int a, int b, int c, double time = 0.0);
  void addTVert(const LUtils::Vector &v, double time = 0.0);

  DefSerialIntListParam *faces() const { return faces_; }
  DefSerialVectorListParam *tverts() const { return tverts_; }
  int channel() const { return channel_; }
  void setChannel(int c) { channel_ = c; }

private:
  DefSerialIntListParam *faces_;
  DefSerialVectorListParam *tverts_;
  LumoPluginParamTracker holder_;
  int channel_;
};

} // namespace TmkLumoCore
