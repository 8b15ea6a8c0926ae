#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "wire/command.h"

namespace devlink {

// What a device link reports: a change of its state, or one message from the peer. The two are
// kept apart because message codes 0 to 3 would otherwise read as state events.
struct LinkEvent {
  bool message = false;
  int code = 0;                   // a RelayEventType, or the message's cmd
  std::span<const uint8_t> data;  // the payload; valid only during the call

  static LinkEvent state(int event) { return LinkEvent{false, event, {}}; }
  static LinkEvent received(int cmd, std::span<const uint8_t> payload) {
    return LinkEvent{true, cmd, payload};
  }
  // The event number the managers report: frames 2/3/4 become 1/2/3, other messages keep
  // their code.
  int type() const { return message ? relayEventForCode(code) : code; }
  int len() const { return static_cast<int>(data.size()); }
};

// How the relay session reports to whoever opened it, on its worker thread.
using AccessDataCallback = std::function<void(const LinkEvent&)>;

}  // namespace devlink
