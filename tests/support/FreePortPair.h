#pragma once

// A data port and the discovery port after it, both free on every address
// when asked, drawn at random below the kernel's own range of ports for
// unbound sockets (32768 on), so that test runs side by side, and the other
// sockets of the machine, never take the same.
int FreeUdpPortPair();

// Another such pair, sharing no port with the pair at port.
int FreeUdpPortPairApartFrom(int port);
