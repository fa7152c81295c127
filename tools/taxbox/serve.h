// taxbox serve: one emulated device behind a tty, speaking the serial link protocol.
#pragma once

#include <csignal>
#include <vector>

#include "device/emulator/emulator.h"
#include "device/emulator/wire.h"

namespace serve {

// The frames that answer one request: stream records, then the reply; or one NAK when the
// request is not understood (unknown command, wrong payload length, other protocol version).
std::vector<wire::Frame> answer(emu::Device& dev, const wire::Frame& request);

// Reads requests from fd and answers them until *stop is set. heldSlave is the slave side
// of a pseudo-terminal the server keeps open (or -1). Returns 0, or 1 on a port failure.
int run(emu::Device& dev, int fd, int heldSlave, const volatile std::sig_atomic_t* stop);

}  // namespace serve
