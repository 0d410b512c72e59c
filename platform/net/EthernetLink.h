#pragma once

namespace platform {

// The console's Ethernet link status: whether the interface that carries
// the bound address (net-address, its own or in its network) is up and
// running; with the wildcard address, whether any interface is (a machine
// without a network still races over its loopback one). A forced answer
// (pad scripts' "link up|down" lines, tests) takes its place until
// cleared.
bool IsEthernetLinkUp();
enum class LinkOverride { None, Up, Down };
void SetEthernetLinkOverride(LinkOverride state);
LinkOverride GetEthernetLinkOverride();

}  // namespace platform
