#include "platform/testing/own_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::testing {

namespace {

bool writeFile(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Without root: a user namespace that maps only this user, whose capabilities make the network
// namespace and bring its loopback up, and are dropped afterwards.
bool enterAsUser() {
  const auto uid = ::getuid();
  const auto gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  return writeFile("/proc/self/setgroups", "deny") &&
         writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
         writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

void dropCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  ::syscall(SYS_capset, &header, none);
}

bool loopbackUp() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
  up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return up;
}

// Further host addresses on the loopback (PORCHLIGHT_TEST_ADDRESSES, comma-separated), for
// tests that must reach fixed addresses such as a device's hotspot; they stay inside.
void addLoopbackAddresses() {
  const char* list = std::getenv("PORCHLIGHT_TEST_ADDRESSES");
  if (!list) return;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  std::string rest = list;
  for (int label = 1; !rest.empty(); ++label) {
    const size_t comma = rest.find(',');
    const std::string address = rest.substr(0, comma);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    ifreq request{};
    std::snprintf(request.ifr_name, IFNAMSIZ, "lo:%d", label);
    auto* in = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
    in->sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &in->sin_addr) != 1 ||
        ::ioctl(fd, SIOCSIFADDR, &request) != 0) {
      std::fprintf(stderr, "test: %s not added to the loopback\n", address.c_str());
      continue;
    }
    in->sin_addr.s_addr = INADDR_BROADCAST;
    ::ioctl(fd, SIOCSIFNETMASK, &request);
  }
  ::close(fd);
  // Such a fixed address comes with its fixed port (a device's web server on 80).
  writeFile("/proc/sys/net/ipv4/ip_unprivileged_port_start", "80");
}

}  // namespace

void useOwnNetwork() {
  const bool root = ::geteuid() == 0;
  if (root ? ::unshare(CLONE_NEWNET) != 0 : !enterAsUser()) {
    std::fprintf(stderr, "test: no network namespace (%s); tests share the host's loopback\n",
                 std::strerror(errno));
    return;
  }
  if (!loopbackUp()) std::fprintf(stderr, "test: loopback of the own network stays down\n");
  addLoopbackAddresses();
  if (!root) dropCapabilities();
}

}  // namespace platform::testing
