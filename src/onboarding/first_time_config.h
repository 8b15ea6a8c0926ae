#pragma once

#include <netinet/in.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "onboarding/ftc20.h"

namespace onboarding {

// A system call failed: "<word> failed! ret_val: <r>, errno: <e>".
class OSFailureException : public std::runtime_error {
 public:
  OSFailureException(const std::string& word, int returnValue);
  int returnValue() const { return returnValue_; }

 private:
  int returnValue_;
};

// Settings the coding cannot carry or that would send to the wrong place; nothing is sent.
class ConfigRefused : public std::runtime_error {
 public:
  enum class Reason { NoGateway, SsidTooLong, KeyTooLong, FreeDataTooLong, EncryptionKey };
  explicit ConfigRefused(Reason reason);
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

// Sends the datagram-length coding of a Wi-Fi name and key to the gateway's port: batches of
// passes over the length list, each entry after a short sync datagram, every datagram from a
// socket of its own. A watchdog pauses the stream for a while after each stretch of sending.
// Made for one run; the destructor stops and joins.
class FirstTimeConfig {
 public:
  static constexpr int kMaxSsidBytes = 32;
  static constexpr int kMaxKeyBytes = 64;

  struct Options {
    std::string ip;  // the gateway, dotted IPv4; empty refuses
    QString ssid;
    std::optional<QString> key;
    QByteArray freeData;
    std::optional<QByteArray> encryptionKey;  // anything non-empty is refused
    int32_t nSetup = 4;
    int32_t nSync = 10;
    int32_t syncLength1 = 3;
    int32_t syncLength2 = 23;
    uint32_t delayUs = 100;
  };

  // Throws ConfigRefused or OSFailureException (the port-5353 socket, the abort pipe).
  explicit FirstTimeConfig(const Options& options);
  // The rest from the network helper: this network's gateway and Wi-Fi name, no free data, 4
  // setups, 10 syncs, syncs of 3 and 23 bytes, 1 µs after each datagram. Throw as the
  // constructor does.
  static std::unique_ptr<FirstTimeConfig> initWithKey(
      const std::optional<QString>& key, const std::optional<QByteArray>& encryptionKey);
  static std::unique_ptr<FirstTimeConfig> initWithKey(const std::optional<QString>& key);
  // With the empty key.
  static std::unique_ptr<FirstTimeConfig> init();
  ~FirstTimeConfig();
  FirstTimeConfig(const FirstTimeConfig&) = delete;
  FirstTimeConfig& operator=(const FirstTimeConfig&) = delete;

  // Stops a running transmission, then starts a new one; returns at once.
  void transmitSettings();
  // Returns once the batch in progress is sent and both threads have ended.
  void stopTransmitting();
  bool isTransmitting() const;

  const std::vector<uint32_t>& packets() const { return ftcData_->getPackets(); }

  // The settings, from any thread; a running transmission takes a change at its next batch.
  void setDelay(uint32_t microseconds) { delay_ = microseconds; }
  uint32_t delay() const { return delay_.load(); }
  // Passes over the length list in a batch, at least one.
  void setNSetup(int32_t passes);
  int32_t nSetup() const;
  // Kept; it changes nothing that is sent.
  void setNSync(int32_t syncs);
  int32_t nSync() const;
  // The sync payloads as that many "a" (sync 1) or "b" (sync 2); OSFailureException "malloc"
  // when there is no memory for them.
  void setLSync1(int32_t length);
  void setLSync2(int32_t length);
  // The sync payloads themselves: sync 1 goes before the even entries, sync 2 before the odd.
  void setSync1(const QByteArray& payload);
  void setSync2(const QByteArray& payload);
  QByteArray sync1() const;
  QByteArray sync2() const;
  // The length list stays as it was built.
  void setEncryptionKey(const std::optional<QByteArray>& key);
  std::optional<QByteArray> encryptionKey() const;
  // Datagrams handed to the system, and batches completed, since set-up.
  uint64_t datagramsSent() const { return datagrams_.load(); }
  uint64_t batches() const { return batches_.load(); }
  bool isSuspended() const;
  // Sending and pause durations of the watchdog (30 s and 5 s unless the config says).
  void setDutyCycle(int sendingMs, int pauseMs);

  // One length-prefixed, zero-padded AES-128-ECB block run of `data` under the first 16 bytes
  // of `key`.
  static QByteArray encryptData(const QByteArray& key, const QByteArray& data);
  // The same under the stored encryption key (all zeros without one).
  QByteArray encryptData(const QByteArray& data) const;

 private:
  void openListenSocket();
  void stopLocked();
  void send();
  void sendData(const char* bytes, size_t length);
  void transmitWatchdog();

  sockaddr_in sockAddr_{};
  std::unique_ptr<Ftc20> ftcData_;
  std::atomic<uint32_t> delay_;
  // Settings under mutex_: the sending thread copies them at the start of each batch.
  int32_t nSetup_;
  int32_t nSync_;
  QByteArray sync1_;
  QByteArray sync2_;
  std::optional<QByteArray> encryptionKey_;
  int sendingMs_;
  int pauseMs_;
  int listenSocket_ = -1;
  int abortPipe_[2] = {-1, -1};

  std::mutex runMutex_;  // one start or stop at a time
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stopSending_{true};
  bool isSuspended_ = false;
  std::thread sendingThread_;
  std::thread watchdogThread_;
  std::atomic<uint64_t> datagrams_{0};
  std::atomic<uint64_t> batches_{0};
};

}  // namespace onboarding
