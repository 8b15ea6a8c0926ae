/*
 * Joins TUN devices in two network namespaces by copying packets between them in user space.
 * open() builds both ends and starts a reader and a writer thread per direction: the reader drops
 * a packet or queues it with a due time, and the writer passes it to the other device once that
 * time comes. set() can change delay and loss while traffic flows, since the threads read both
 * from atomics. inB() needs an open() that succeeded.
 */
#pragma once

// An emulated link between two network namespaces of this process: each has a TUN device and
// this wire carries IP packets between them with a fixed one-way delay and random loss, as
// netem would (the machine's kernel has no netem). Both namespaces end with the process.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class TunWire {
 public:
  static constexpr const char* kAddressA = "10.9.0.1";
  static constexpr const char* kAddressB = "10.9.0.2";

  // Moves the calling thread (and what it starts later) into namespace A; false without root.
  bool open() {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    tunA_ = makeTun("wirea", kAddressA);
    // unshare moves just the thread that calls it, so a short-lived thread creates B while the
    // caller stays in A. The descriptors belong to the whole process and keep working after that
    // thread ends.
    std::thread([this] {
      if (::unshare(CLONE_NEWNET) == 0) {
        // thread-self, because /proc/self would name the main thread's namespace. The open
        // descriptor keeps B alive for inB().
        namespaceB_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        tunB_ = makeTun("wireb", kAddressB);
      }
    }).join();
    if (tunA_ < 0 || tunB_ < 0 || namespaceB_ < 0) return false;
    for (auto* d : {&aToB_, &bToA_}) d->wire = this;
    aToB_.from = tunA_, aToB_.to = tunB_;
    bToA_.from = tunB_, bToA_.to = tunA_;
    for (auto* d : {&aToB_, &bToA_}) {
      d->reader = std::thread([d] { d->read(); });
      d->writer = std::thread([d] { d->write(); });
    }
    return true;
  }

  ~TunWire() {
    running_ = false;
    for (auto* d : {&aToB_, &bToA_}) {
      d->wake.notify_all();
      // Readers poll for at most 50 ms, so they soon see running_ turn false. The descriptors are
      // closed only after the joins.
      if (d->reader.joinable()) d->reader.join();
      if (d->writer.joinable()) d->writer.join();
    }
    for (int fd : {tunA_, tunB_, namespaceB_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void set(int oneWayDelayMs, double loss) {
    delayMs_ = oneWayDelayMs;
    lossPerMillion_ = static_cast<int>(loss * 1e6);
  }

  // Runs `work` on a thread inside namespace B: sockets it opens and threads it starts live
  // there.
  void inB(const std::function<void()>& work) const {
    std::thread([&] {
      ::setns(namespaceB_, CLONE_NEWNET);
      work();
    }).join();
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct Direction {
    TunWire* wire = nullptr;
    int from = -1, to = -1;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<Clock::time_point, std::vector<char>>> queue;
    std::thread reader, writer;
    std::mt19937 random{7};

    void read() {
      std::vector<char> packet(2048);
      while (wire->running_) {
        pollfd readable{from, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0) continue;
        const auto n = ::read(from, packet.data(), packet.size());
        if (n <= 0) continue;
        // A loss of 0.02 is stored as 20000, so draws 0 to 19999 of the million drop the packet.
        if (std::uniform_int_distribution<int>(0, 999999)(random) < wire->lossPerMillion_) {
          continue;
        }
        std::lock_guard lock(mutex);
        // The due time is fixed on arrival, so a later set() leaves queued packets as they are.
        queue.emplace_back(Clock::now() + std::chrono::milliseconds(wire->delayMs_.load()),
                           std::vector<char>(packet.begin(), packet.begin() + n));
        wake.notify_all();
      }
    }

    void write() {
      std::unique_lock lock(mutex);
      while (wire->running_) {
        if (queue.empty()) {
          wake.wait_for(lock, std::chrono::milliseconds(50));
          continue;
        }
        // Only the front is checked, which keeps packets in order even if a later one is due
        // sooner.
        if (queue.front().first > Clock::now()) {
          wake.wait_until(lock, queue.front().first);
          continue;
        }
        auto packet = std::move(queue.front().second);
        queue.pop_front();
        // Unlocked during the write so that the reader can go on queueing.
        lock.unlock();
        (void)!::write(to, packet.data(), packet.size());
        lock.lock();
      }
    }
  };

  static int makeTun(const std::string& name, const std::string& address) {
    const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    const std::string up = "ip link set lo up && ip addr add " + address + "/24 dev " + name +
                           " && ip link set " + name + " up";
    // The ioctl creates the interface, so it must precede the ip commands, whose child process
    // inherits this thread's namespace.
    if (::ioctl(fd, TUNSETIFF, &request) != 0 || std::system(up.c_str()) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  std::atomic<bool> running_{true};
  std::atomic<int> delayMs_{0};
  std::atomic<int> lossPerMillion_{0};
  int tunA_ = -1, tunB_ = -1, namespaceB_ = -1;
  Direction aToB_, bToA_;
};
