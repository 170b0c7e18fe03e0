// Whether an address names this host: loopback or one of its interfaces.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstring>

#include "lumo/transport.h"

namespace LUtils {

// Parses the text as IPv4, then as IPv6, and compares it with the loopback ranges and then with
// the address of each interface. Only numeric text can match: a host name such as "localhost"
// gives false, as do null and a failed interface query.
bool isLocalIP(const char *address) {
  if (!address) return false;
  in_addr v4{};
  in6_addr v6{};
  const bool is4 = ::inet_pton(AF_INET, address, &v4) == 1;
  const bool is6 = !is4 && ::inet_pton(AF_INET6, address, &v6) == 1;
  if (!is4 && !is6) return false;
  if (is4 && (ntohl(v4.s_addr) >> 24) == 127) return true;
  if (is6 && IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  ifaddrs *list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs *i = list; i && !found; i = i->ifa_next) {
    // getifaddrs lists interfaces without an address with a null ifa_addr.
    if (!i->ifa_addr) continue;
    if (is4 && i->ifa_addr->sa_family == AF_INET)
      found = reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr == v4.s_addr;
    else if (is6 && i->ifa_addr->sa_family == AF_INET6)
      found = std::memcmp(&reinterpret_cast<sockaddr_in6 *>(i->ifa_addr)->sin6_addr, &v6, sizeof v6) == 0;
  }
  ::freeifaddrs(list);
  return found;
}

} // namespace LUtils
