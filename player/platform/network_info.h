// Host lookups through the system resolver (IPv4) and the state of the network connection.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vespra::platform {

// The first IPv4 address of a host name as dotted decimals; "0.0.0.0" when it cannot be resolved.
std::string hostAddress(std::string_view name);
// The name of an IPv4 address; empty when the reverse lookup fails.
std::string hostNameOf(const uint8_t address[4]);

// 0 without a usable network; 2 when an interface other than loopback is up with an address.
int32_t internetConnectionState();

}  // namespace vespra::platform
