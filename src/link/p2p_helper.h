#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/config.h"

namespace devlink {

class P2PLibrary;

// The live view's front to a P2P library: initialises it once with its rendezvous servers,
// connects by uid, reads the stream channel, writes talk audio to the raw channel and hands every
// raw datagram to the block of the library's current helper.
class P2PHelper : public std::enable_shared_from_this<P2PHelper> {
 public:
  using Output = std::function<void(const char* data, int len, void* ctx)>;

  // On the process's library unless told another.
  static std::shared_ptr<P2PHelper> create();
  static std::shared_ptr<P2PHelper> create(std::shared_ptr<P2PLibrary> library);
  // The helper that last connected on the process's library (p2pSelf), or null.
  static std::shared_ptr<P2PHelper> current();
  // The configured servers as the library takes them.
  static std::string serverList();
  static std::string serverList(const platform::Endpoint& first, const platform::Endpoint& second);

  void P2P_Init();
  // Blocks for up to about 7 s; 0 connected, otherwise the library's negative code.
  int P2P_Connect(const std::string& uid);
  // One whole stream message into `buffer`, grown to fit the message when needed: its length,
  // or the library's negative codes; -1 when not connected. With waitMs above 0 it first waits
  // up to that long for a message (and for this helper's connection); `stop` holding at a
  // P2P_WakeReaders ends that wait early.
  int P2P_ReadDataTo(std::vector<char>& buffer, int waitMs = 0,
                     const std::function<bool()>& stop = {});
  // Has every waiting P2P_ReadDataTo of this library check its stop again; call it after
  // making a stop true.
  void P2P_WakeReaders();
  // One raw datagram; -1 when not connected or too large for one datagram.
  int P2P_Write(const char* data, int length);
  int P2P_GetType();
  void P2P_Close();

  void setP2p_Output(Output output);
  Output p2p_Output() const;
  bool isConnected() const { return isConnected_; }

 private:
  explicit P2PHelper(std::shared_ptr<P2PLibrary> library);
  // Whether this helper holds the connection, waiting up to waitMs for it.
  bool connectedHelper(int waitMs, const std::function<bool()>& stop);

  const std::shared_ptr<P2PLibrary> library_;
  std::atomic<bool> isConnected_{false};
  mutable std::mutex outputMutex_;
  Output output_;
};

}  // namespace devlink
