// The address helpers: which addresses are this machine's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "lumo/transport.h"

using namespace LUtils;

// Collects this machine's IPv4 interface addresses as text and expects isLocalIP to accept each
// one; with no such interface it passes without checking any.
TEST(LocalAddress, AnInterfaceAddressIsLocal) {
  ifaddrs *list = nullptr;
  ASSERT_EQ(::getifaddrs(&list), 0);
  std::vector<std::string> mine;
  // An interface without an address has a null ifa_addr, so that is tested before the family is
  // read.
  for (ifaddrs *i = list; i; i = i->ifa_next)
    if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN];
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr, text, sizeof text);
      mine.push_back(text);
    }
  ::freeifaddrs(list);
  for (const std::string &a : mine) EXPECT_TRUE(isLocalIP(a.c_str())) << a;
}

TEST(LocalAddress, LoopbackIsLocalAndOthersAreNot) {
  struct Case {
    const char *address;
    bool local;
  } cases[] = {{"127.0.0.1", true},    {"127.3.4.5", true},       {"::1", true}, {"192.0.2.1", false},
               {"2001:db8::1", false}, {"not an address", false}, {"", false}};
  for (const Case &c : cases) EXPECT_EQ(isLocalIP(c.address), c.local) << c.address;
  EXPECT_FALSE(isLocalIP(nullptr));
  EXPECT_EQ(getClientIP(), "127.0.0.1");
}
