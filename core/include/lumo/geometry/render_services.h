// What geometry plug-ins reach through the renderer they are given: its ray
// server, per-thread shading contexts, ray probes and asset lookup.
#pragma once

#include <cstdint>

#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/lumo_context.h"

namespace LUtils {

class LumoRenderer;
class ProgressCallback;

// The sequence's ray server: the one a plug-in installed in the sequence
// data, else the core's own. Null for a renderer that is not the core's.
RayServerInterface *getRayServer(LumoRenderer *renderer);

// The shading-context source of render thread `thread`, or null outside a
// render or for a thread the renderer does not have.
LumoThreadContextSource *getThreadContextSource(LumoRenderer *renderer, int thread);

// Traces `ray` through the core's ray server of the context's renderer,
// never hitting the face tagged `skipTag` (~0: none). On a hit the hit
// primitive's owners fill a record, the context takes the ray and the record
// (finishHit) and the result is 1; on a miss the context is left as it was and the result is 0.
// Any render thread; the ray's thread index should be the context's.
int findIntersection(LumoContext &context, RayHit &ray, uint64_t skipTag);

// Resolves an asset file name in `path` (a zero-terminated buffer of `size`
// bytes, normally 512). A path that exists is kept. Otherwise a relative
// path (backslashes read as '/') is looked for as it stands in the scene's
// folder and then the asset folder, and then its file name alone (after the
// last '\' or '/') in the same folders; when found the buffer is rewritten
// (at most size - 1 characters) and the result is true. Otherwise the result
// is false with one warning through `callback` (when given). Any thread.
bool checkAssetPath(char *path, int size, ProgressCallback *callback);

// How far the lookup looks for a path that does not exist as given: in the
// folders (ByName, as above), or not at all (AsGiven: a file the scene must
// name exactly, as a shader's; nothing is said when it is missing, its
// reader reports the failed open). Inside a bound folder (a render slave's
// job, below), where the client's paths mean nothing, both look in the
// folders.
enum class AssetSearch { ByName, AsGiven };

// checkAssetPath's answer in full: found (the buffer holds the path to
// read), missing (nothing by that path or name: a reader may still try the
// path to report its own error), or refused (the file is there but outside
// the bound folder, and none of its name inside: a reader must not open it).
enum class AssetLookup { Found, Missing, Refused };
AssetLookup lookUpAssetPath(char *path, int size, ProgressCallback *callback,
                            AssetSearch search = AssetSearch::ByName);

// The folders checkAssetPath searches: the scene file's folder and the job's
// asset folder (either may be null or empty). Set by the front end when it
// loads a scene.
void setAssetSearchFolders(const char *sceneFolder, const char *assetFolder);

// Keeps checkAssetPath inside one folder (a render slave's job folder, where
// a client's scene may name any path): a path outside it is not kept, with a
// warning, and only its file name is looked for; a file found outside it is
// not taken. Null or empty: no bound. Set by the front end.
void setAssetFolderBound(const char *folder);

} // namespace LUtils
