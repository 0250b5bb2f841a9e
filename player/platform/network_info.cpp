/*
 * Wraps the POSIX resolver and interface list. Forward lookups keep only the first IPv4 result,
 * reverse lookups insist on a real name, and the connection state becomes 2 at the first usable
 * interface.
 */
#include "platform/network_info.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace vespra::platform {

std::string hostAddress(std::string_view name) {
  const std::string host(name);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // An embedded NUL is rejected because c_str would hand the resolver a shorter name.
  if (host.empty() || host.find('\0') != std::string::npos ||
      getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
    return "0.0.0.0";
  char text[INET_ADDRSTRLEN] = "0.0.0.0";
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return text;
}

std::string hostNameOf(const uint8_t address[4]) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  std::memcpy(&in.sin_addr, address, 4);
  char name[NI_MAXHOST];
  // NI_NAMEREQD makes a missing name an error, so the answer is empty rather than the address as
  // text.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, name, sizeof name, nullptr, 0,
                  NI_NAMEREQD) != 0)
    return {};
  return name;
}

int32_t internetConnectionState() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int32_t state = 0;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // Loopback entries, entries that are down or not running, and entries without an address are
    // skipped.
    if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) ||
        !(i->ifa_flags & IFF_RUNNING))
      continue;
    const int family = i->ifa_addr->sa_family;
    if (family == AF_INET || family == AF_INET6) {
      state = 2;
      break;
    }
  }
  freeifaddrs(list);
  return state;
}

}  // namespace vespra::platform
