// The mesh file writers every MeshInterface inherits: one-frame files, saving
// whole or not at all, and multi-frame writes with append.
#include "plugins/geometry/base/meshvoxel/mesh_interface.h"

#include <cstdio>
#include <memory>
#include <string>

#include "plugins/geometry/base/meshvoxel/mesh_stream_io.h"
#include "utils/streams/file_replace.h"
#include "utils/streams/file_stream.h"

namespace LUtils {

namespace {

// An entry takes 36 bytes: 8 for the offset, 24 for the six floats of the box and 4 for the flags.
// beginWrite reads the fields back in this order and uses the same size to check a count.
void writeEntry(MeshStreamWriter &out, const MeshIndexEntry &e) {
  out.u64(e.blockOffset);
  out.box(e.box);
  out.u32(e.flags);
}

} // namespace

// The header goes out with a zero index offset, then the voxel blocks, then the index, whose
// position is known only once every block is written. The last step seeks back and fills in the
// offset.
int MeshInterface::writeMesh(PStream *stream) {
  MeshStreamWriter out(stream);
  writeMeshMagic(out);
  int64_t indexField = out.tell();
  out.u64(0);
  int count = getNumVoxels();
  if (count < 0) return 0;
  std::vector<uint64_t> offsets(size_t(count), 0);
  for (int i = 0; i < count && out.ok(); i++) {
    offsets[size_t(i)] = uint64_t(out.tell());
    MeshVoxel *voxel = getVoxel(i, nullptr);
    if (!voxel) return 0;
    int written = voxel->writeVoxel(stream);
    // The voxel goes back before the result is looked at, so a failed write does not leave it
    // loaded.
    releaseVoxel(voxel, nullptr);
    if (!written) return 0;
  }
  int64_t indexAt = out.tell();
  out.u32(uint32_t(count));
  for (int i = 0; i < count; i++) {
    MeshIndexEntry e;
    e.blockOffset = offsets[size_t(i)];
    e.box = getVoxelBBox(i);
    e.flags = uint32_t(getVoxelFlags(i));
    writeEntry(out, e);
  }
  out.seek(uint64_t(indexField));
  out.u64(uint64_t(indexAt));
  return out.ok() ? 1 : 0;
}

int MeshInterface::saveToFile(const char *path) {
  if (!path || !*path) return 0;
  FileReplacement file(path);
  if (!file.isOpen()) return 0;
  auto stream = std::make_unique<PFileStream>();
  if (stream->openFile(file.temporaryPath().c_str(), 0) != 0) return 0;
  int written = writeMesh(stream.get());
  // A flush or close that fails also counts as a failed save, and commit is reached only after the
  // stream is closed.
  if (written && stream->flush() != 0) written = 0;
  if (stream->close() != 0) written = 0;
  return written && file.commit() ? 1 : 0;
}

MeshBox MeshInterface::getBBox() {
  MeshBox box = MeshBox::empty();
  for (int i = getNumVoxels() - 1; i >= 0; i--) box.add(getVoxelBBox(i));
  return box;
}

// The context starts with one empty frame, so writeVoxel has a last frame to add to without a
// beginFrame call. It is handed to the caller only on success; any other return frees it.
MeshWriteContext *MeshInterface::beginWrite(PStream *stream, int append) {
  auto context = std::make_unique<MeshWriteContext>();
  context->stream = stream;
  context->frames.emplace_back();
  if (!append) {
    MeshStreamWriter out(stream);
    writeMeshMagic(out);
    context->indexFieldPos = out.tell();
    out.u64(0);
    return out.ok() ? context.release() : nullptr;
  }
  MeshStreamReader in(stream);
  uint64_t indexOffset;
  if (!in.seek(0) || !readMeshHeader(in, &context->indexFieldPos, &indexOffset) || !in.seek(indexOffset))
    return nullptr;
  for (bool firstCount = true;; firstCount = false) {
    uint32_t count;
    if (!in.u32(&count)) break;
    // The first count fills the frame made above and later counts open new ones, the closing zero
    // included. Counts 5, 3, 0 thus give frames of 5, 3 and 0 entries, and new voxels go into the
    // third.
    if (!firstCount) context->frames.emplace_back();
    if (count == 0) break;
    // The count is held against the bytes left before resize, so a damaged count cannot ask for a
    // huge allocation.
    if (count > in.remaining() / 36) return nullptr;
    auto &frame = context->frames.back();
    frame.resize(count);
    for (auto &e : frame) {
      in.u64(&e.blockOffset);
      in.box(&e.box);
      in.u32(&e.flags);
    }
    if (!in.ok()) return nullptr;
  }
  // The stream is left at the old index, which the next voxel block overwrites; its entries now
  // live in the context.
  MeshStreamReader back(stream);
  if (!back.seek(indexOffset)) return nullptr;
  return context.release();
}

int MeshInterface::writeVoxel(MeshVoxel *voxel, const MeshBox *box, int flags, MeshWriteContext *context) {
  if (!context || !voxel || !box) return 0;
  MeshStreamWriter out(context->stream);
  MeshIndexEntry e;
  int64_t at = out.tell();
  if (at < 0) return 0;
  e.blockOffset = uint64_t(at);
  e.box = *box;
  e.flags = uint32_t(flags);
  // The entry is added before the block is written, so a failed block leaves an entry behind; the
  // failed flag makes endWrite report 0 for the whole file.
  context->frames.back().push_back(e);
  if (!voxel->writeVoxel(context->stream)) {
    context->failed = true;
    return 0;
  }
  return 1;
}

int MeshInterface::beginFrame(MeshWriteContext *context) {
  if (!context) return 0;
  context->frames.emplace_back();
  return 1;
}

int MeshInterface::endWrite(MeshWriteContext *context) {
  if (!context) return 0;
  // Ownership is taken here, so the context is freed on every path and must not be used by the
  // caller afterwards.
  std::unique_ptr<MeshWriteContext> owned(context);
  MeshStreamWriter out(context->stream);
  if (context->failed) out.fail();
  int64_t indexAt = out.tell();
  out.flush();
  // The header is pointed at the index position first, then the stream returns there to write the
  // index itself.
  out.seek(uint64_t(context->indexFieldPos));
  out.u64(uint64_t(indexAt));
  out.flush();
  out.seek(uint64_t(indexAt));
  for (const auto &frame : context->frames) {
    out.u32(uint32_t(frame.size()));
    for (const auto &e : frame) writeEntry(out, e);
  }
  out.u32(0);
  out.flush();
  return out.ok() ? 1 : 0;
}

} // namespace LUtils
