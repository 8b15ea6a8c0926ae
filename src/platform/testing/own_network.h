#pragma once

namespace platform::testing {

// Moves the test process, before it starts any thread, into a network of its own with just a
// loopback. Test programs run side by side, and every one's simulated devices carry the same
// uids: on a shared loopback a device of one program keeps heart-beating the port its client
// left, the next program's client binds that port (the requested port is drawn from the time),
// and a P2P session, which knows its peer only by the uid, takes the stranger as its device.
// Where no namespace can be made the process stays on the host's network.
void useOwnNetwork();

}  // namespace platform::testing
