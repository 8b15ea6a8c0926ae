/*
 * Ties link tests to a simulated relay: a log turns a link's callbacks into data that can be
 * compared, and a gtest fixture starts a simulated world with two devices and points the platform
 * configuration at it. A test hands the log's callback to a link, waits on the log for a state or
 * a count, then compares copies of what was recorded. The link reports on its own thread while the
 * test reads on another, so both sides go through the log's mutex.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/link_event.h"
#include "platform/testing/wait.h"
#include "relay_server.h"
#include "world.h"

namespace linktest {

// One reported event, copied out of the callback.
struct Seen {
  bool message = false;
  int code = 0;
  std::vector<uint8_t> data;
  std::thread::id thread;
};

// Collects what a link reports, from whatever thread it reports on.
class EventLog {
 public:
  devlink::AccessDataCallback callback() {
    // The lambda holds a bare pointer to this log, so the log must outlive whatever can still call
    // it.
    return [this](const devlink::LinkEvent& e) {
      std::lock_guard lock(mutex_);
      events_.push_back(
          Seen{e.message, e.code, {e.data.begin(), e.data.end()}, std::this_thread::get_id()});
    };
  }
  std::vector<Seen> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  // State events only, as their codes.
  std::vector<int> states() const {
    std::vector<int> out;
    // events() hands back a copy made under the lock, so this loop runs without holding up the
    // reporting thread.
    for (const auto& e : events())
      if (!e.message) out.push_back(e.code);
    return out;
  }
  std::vector<int> messageCodes() const {
    std::vector<int> out;
    for (const auto& e : events())
      if (e.message) out.push_back(e.code);
    return out;
  }
  bool waitForState(int code, int timeoutMs = 20000) const {
    return platform::testing::waitUntil(
        [&] {
          // Searches the whole history, so a state that came before the call counts at once.
          for (int s : states())
            if (s == code) return true;
          return false;
        },
        timeoutMs);
  }
  bool waitForCount(std::size_t n) const {
    return platform::testing::waitUntil([&] { return size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Seen> events_;
};

// A simulated world with its relay on a free port and two registered devices.
class RelayWorld : public ::testing::Test {
 protected:
  static constexpr const char* kUidA = "PLDA0000000000000001";
  static constexpr const char* kUidB = "PLDB0000000000000002";
  static constexpr const char* kTokenA = "token-a";
  static constexpr const char* kTokenB = "token-b";

  void SetUp() override {
    devsim::World::Options options;
    options.caFile = dir.filePath("ca.pem").toStdString();
    world = std::make_unique<devsim::World>(options);
    deviceA = world->devices().add(kUidA, kTokenA);
    deviceB = world->devices().add(kUidB, kTokenB);
    world->start();
    // Has to follow start(): tests read the relay's address from the configuration this fills.
    world->applyToConfig();
  }

  // A port on which nothing listens.
  static uint16_t closedPort() {
    boost::asio::io_context io;
    // Port 0 makes the system pick a free one; the acceptor closes on return, which leaves that
    // port without a listener.
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
  }

  QTemporaryDir dir;
  std::unique_ptr<devsim::World> world;
  std::shared_ptr<devsim::SimulatedDevice> deviceA, deviceB;
};

}  // namespace linktest
