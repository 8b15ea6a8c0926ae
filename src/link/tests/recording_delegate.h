/*
 * Turns delegate callbacks into a list that a test can inspect from its own thread. The overrides
 * funnel into add(), which appends under mutex_, and the readers work on the copy calls() takes
 * under the same lock, so callbacks may keep arriving while a test waits or compares. Nothing
 * clears the list, so counts run from construction.
 */
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/connect_sever_manager_delegate.h"
#include "link/live_room_connect_sever_manager.h"
#include "platform/testing/wait.h"

namespace linktest {

// One delegate call: its name, its number argument (type, length or flag) and bytes.
struct Call {
  std::string op;
  int value = 0;
  std::vector<uint8_t> data;
  std::thread::id thread;
  // Ignores data and thread: two "h264" calls of equal length but different bytes compare equal.
  bool operator==(const Call& o) const { return op == o.op && value == o.value; }
};

// Records the calls of either manager's delegate, from whatever thread they come.
class RecordingDelegate : public devlink::ConnectSeverManagerDelegate,
                          public devlink::LiveRoomConnectSeverManagerDelegate {
 public:
  void didRevH264Data(const uint8_t* d, int n) override { add("h264", n, d, n); }
  void didRevAACData(const uint8_t* d, int n) override { add("aac", n, d, n); }
  void didUnlockedWithType(bool u) override { add("unlocked", u); }
  void hadDisconnectToSeverWithErrorType(int t) override { add("disconnect", t); }
  void hadDisconnectToLocalDevice() override { add("lanDisconnect", 0); }
  void didConnectToSever() override { add("connectSever", 0); }
  void didConnectToDevice() override { add("connectDevice", 0); }
  // Here value holds the type, so the length is kept only as data.size().
  void didRevData(const uint8_t* d, int n, int t) override { add("data", t, d, n); }
  void udpConfigSuccessWithDevUID(const std::string& uid) override {
    add("udp", 0, reinterpret_cast<const uint8_t*>(uid.data()), static_cast<int>(uid.size()));
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::size_t count(const std::string& op) const {
    std::size_t n = 0;
    // calls() locks mutex_ itself, so holding that non-recursive mutex here would deadlock.
    for (const auto& c : calls())
      if (c.op == op) ++n;
    return n;
  }
  // Earlier calls count too: to wait for a second "data" call, pass n = 2.
  bool waitFor(const std::string& op, std::size_t n = 1) const {
    return platform::testing::waitUntil([&] { return count(op) >= n; });
  }
  // The calls as "op value" texts, for whole-sequence checks.
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    for (const auto& c : calls()) out.push_back(c.op + " " + std::to_string(c.value));
    return out;
  }

 private:
  void add(const char* op, int value, const uint8_t* d = nullptr, int n = 0) {
    std::lock_guard lock(mutex_);
    // A null d gives empty data, whatever n says.
    calls_.push_back(Call{op, value, d ? std::vector<uint8_t>(d, d + n) : std::vector<uint8_t>{},
                          std::this_thread::get_id()});
  }
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace linktest
