// The card client reads its replies from a device's socket, a reply head arriving in pieces of
// any size and a download's bytes after it: every operation against a device on loopback that
// answers with the input.
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/tcp_client_singleton.h"
#include "loopback_peer.h"
#include "platform/config.h"

namespace {

// A listening socket on loopback, which the client finds through the configured card port.
int listener() {
  static const int fd = [] {
    const LoopbackListener listening = listenOnLoopback();
    platform::ConfigValues config;
    config.sdCardPort = listening.port;
    platform::Config::set(config);
    return listening.fd;
  }();
  return fd;
}

// Takes the request line, answers with `reply` in pieces of `piece` bytes, and hangs up.
void answer(int server, const uint8_t* reply, size_t size, size_t piece) {
  const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  char request[4096];
  (void)::recv(fd, request, sizeof request, 0);
  sendInPieces(fd, reply, size, piece);
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const std::string local = QDir(dir.path()).filePath("clip.mp4").toStdString();
  if (size < 1) return 0;
  const int server = listener();
  // The first byte picks the operation and the size of the pieces the reply comes in.
  const uint8_t pick = data[0];
  const size_t piece = 1 + (pick >> 2) * 16u;
  std::thread device(answer, server, data + 1, size - 1, piece);
  devlink::TcpClientSingleton client;
  client.setSilenceLimit(std::chrono::milliseconds(500));
  switch (pick & 3) {
    case 0: {
      int32_t number = 0;
      std::string total, free;
      (void)client.getFileNumber("127.0.0.1", "admin", "123456", number, total, free);
      break;
    }
    case 1: {
      devlink::file_list list;
      (void)client.getFileList("127.0.0.1", "admin", "123456", list);
      if (list.names.size() != list.sizes.size()) __builtin_trap();
      break;
    }
    case 2:
      (void)client.deleteFile("127.0.0.1", "admin", "123456", "a.mp4");
      break;
    default: {
      const int32_t r = client.downloadFile("127.0.0.1", "admin", "123456", "a.mp4", local, {});
      // Only a whole file is left behind.
      if (r != devlink::TcpClientSingleton::Success && ::access(local.c_str(), F_OK) == 0)
        __builtin_trap();
      ::unlink(local.c_str());
      break;
    }
  }
  device.join();
  return 0;
}
