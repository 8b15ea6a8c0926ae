/*
 * Puts loss, delay, duplication and reordering between a caller and the real UDP socket. Sent
 * datagrams go into a queue ordered by due time, which a thread of the object's own empties;
 * received ones pass through a second queue that receiveFrom both fills and drains. mutex_ covers
 * the outgoing queue and the stop flag, while the incoming queue has no lock and so allows one
 * receiving thread.
 */
#include "faulty_udp_socket.h"

#include <algorithm>
#include <cstring>

namespace devsim {

FaultyUdpSocket::FaultyUdpSocket(std::shared_ptr<FaultSwitch> faults)
    : faults_(std::move(faults)), sender_([this] { sendLoop(); }) {}

FaultyUdpSocket::~FaultyUdpSocket() {
  {
    std::lock_guard lock(mutex_);
    // The loop tests this before the queue, so datagrams still held are discarded.
    stopping_ = true;
  }
  wake_.notify_all();
  sender_.join();
}

void FaultyUdpSocket::insertByDue(std::deque<Held>& queue, Held held) {
  // Equal due times go behind those already queued, so datagrams with the same due time keep their
  // order.
  const auto at =
      std::upper_bound(queue.begin(), queue.end(), held.due,
                       [](Clock::time_point due, const Held& h) { return due < h.due; });
  queue.insert(at, std::move(held));
}

int FaultyUdpSocket::sendTo(const devlink::UdpEndpoint& to, const void* data, size_t length) {
  const auto result = static_cast<int>(length);
  // Blocked and dropped datagrams also report their full length, so the caller learns nothing of
  // the loss, as on a real network.
  if (faults_->blocked(to)) return result;
  const auto fate = faults_->roll();
  if (fate == FaultSwitch::Fate::Drop) return result;
  const auto* bytes = static_cast<const uint8_t*>(data);
  {
    std::lock_guard lock(mutex_);
    for (int copies = fate == FaultSwitch::Fate::Duplicate ? 2 : 1; copies > 0; --copies) {
      insertByDue(outgoing_, {Clock::now() + std::chrono::milliseconds(faults_->holdMs()),
                              to,
                              {bytes, bytes + length}});
    }
  }
  wake_.notify_all();
  return result;
}

void FaultyUdpSocket::sendLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (outgoing_.empty()) {
      wake_.wait(lock);
      continue;
    }
    if (outgoing_.front().due > Clock::now()) {
      // A newly queued datagram also ends this wait, as it may be due sooner than the front.
      wake_.wait_until(lock, outgoing_.front().due);
      continue;
    }
    Held held = std::move(outgoing_.front());
    outgoing_.pop_front();
    lock.unlock();
    UdpSocket::sendTo(held.remote, held.bytes.data(), held.bytes.size());
    lock.lock();
  }
}

int FaultyUdpSocket::receiveFrom(void* buffer, size_t capacity, devlink::UdpEndpoint& from,
                                 int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<uint8_t> scratch(std::max<size_t>(capacity, 2048));
  for (;;) {
    const auto now = Clock::now();
    if (!incoming_.empty() && incoming_.front().due <= now) {
      Held held = std::move(incoming_.front());
      incoming_.pop_front();
      const size_t n = std::min(capacity, held.bytes.size());
      std::memcpy(buffer, held.bytes.data(), n);
      from = held.remote;
      return static_cast<int>(n);
    }
    // Datagrams not yet due stay queued for a later call.
    if (now >= deadline) return 0;
    auto until = deadline;
    if (!incoming_.empty()) until = std::min(until, incoming_.front().due);
    // Rounded up: 0.4 ms left becomes 1, where rounding down would give 0 and spin until the time
    // came.
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    devlink::UdpEndpoint remote;
    const int n =
        UdpSocket::receiveFrom(scratch.data(), scratch.size(), remote, static_cast<int>(waitMs));
    if (n < 0) return n;
    if (n == 0 || faults_->blocked(remote)) continue;
    const auto fate = faults_->roll();
    if (fate == FaultSwitch::Fate::Drop) continue;
    for (int copies = fate == FaultSwitch::Fate::Duplicate ? 2 : 1; copies > 0; --copies) {
      insertByDue(incoming_, {Clock::now() + std::chrono::milliseconds(faults_->holdMs()),
                              remote,
                              {scratch.begin(), scratch.begin() + n}});
    }
  }
}

}  // namespace devsim
