// The distributed transport: a render server that takes jobs from allowed
// clients, a client that hands its scene to slaves and receives their
// regions, and the address helpers both use. POSIX TCP, one thread per
// connection.
#pragma once

#include "lumo/distributed_renderer.h"
#include "lumo/dr_settings.h"
#include <string>
#include <vector>

#include "utils/messages/error_code.h"

namespace LUtils {

class LumoPluginRenderer;
class ProgressCallback;

// Starts the server on port (0: any free port, see drServerPort). An empty
// error code when it runs. The renderer renders each job (null: the hooks run
// without a render); hooks and progress are not owned and must outlive
// doneServer. Binds to loopback unless the allow-list names other addresses.
ErrorCode initServer(LumoPluginRenderer *renderer, LumoDistributedRenderer *hooks, int port,
                     ProgressCallback *progress);
// Closes the sockets, then joins every transport thread. Call it without
// holding a lock that a hook takes.
ErrorCode doneServer();
// The port the server listens on, 0 when none.
int drServerPort();

// Connects to every host of hosts, or of the settings' host list when hosts
// is null (port: the default port of an entry that names none). Each render sequence of `renderer` (null: of any renderer) whose
// sequence data names a distributed renderer is then a job on every slave:
// each gets the scene from its own hooks->newSceneStream(1), and each image's
// buckets are shared between the local render threads and the slaves; their
// regions go to the sequence data's imageOutput (its int argument the host
// number, 1 and up), their render-data requests to the renderer's
// distributed tasks. An error when no host is listed or none could be
// reached. Call doneClient between renders, never during one.
ErrorCode initClient(LumoPluginRenderer *renderer, LumoDistributedRenderer *hooks, int port,
                     ProgressCallback *progress, const std::vector<std::string> *hosts = nullptr);
ErrorCode doneClient();
// Waits until every slave's job of the client has ended (the slaves report
// it after the client's sequence ended); 1 when all ended within timeoutMs,
// 0 otherwise.
int waitClientJobs(int timeoutMs);

// The render hosts of the running client: the numeric addresses of the
// slaves it reached, in host-list order; empty without a client.
std::vector<std::string> getRenderHosts();

// The numeric address of this slave's client during a job, else "127.0.0.1".
std::string getClientIP();
// True for a loopback address or an address of one of this host's
// interfaces.
bool isLocalIP(const char *address);

} // namespace LUtils
