#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace devlink {

// The files on a device's card, in the device's order.
struct file_list {
  std::vector<std::string> names;
  std::vector<std::string> sizes;  // decimal text, as the device wrote them
  int32_t count = -1;              // -1 until a reply has been read
};

// The device's SD-card files over TCP (the configured sdCardPort, 6666 on a device): one short
// connection per operation, one JSON line each way. Every operation blocks its caller.
class TcpClientSingleton {
 public:
  enum Result : int32_t {
    Success = 0,
    ConnectFailed = -1,
    TransferFailed = -2,  // a wait or read failed, the device hung up or fell silent
    BadReply = -3,
    Refused = -4,  // "result" was not "success"
    LocalFileUnopenable = -5,
    LocalWriteFailed = -6,
    Cancelled = -7,    // stopDownload(); no file is left behind
    BadArgument = -8,  // a credential or file name too long, or holding a zero byte
  };
  using Progress = std::function<void(int32_t percent)>;

  static constexpr size_t kMaxCredentialLength = 256;
  static constexpr size_t kMaxFileNameLength = 1024;
  // How long the device may stay silent before an operation gives up.
  static constexpr std::chrono::milliseconds kDefaultSilenceLimit{30000};

  // Connects an open IPv4 stream socket within 10 s and leaves it non-blocking: 0, or -1 with
  // the socket closed and set to -1.
  static int32_t connectPushServer(int* socket, const std::string& host, const std::string& port);
  // Writes all of data to an open file: length, or -1.
  static int64_t writeEx(std::FILE* file, const char* data, size_t length);

  int32_t getFileNumber(const std::string& host, const std::string& credential1,
                        const std::string& credential2, int32_t& fileNumber,
                        std::string& totalBytes, std::string& freeBytes);
  int32_t getFileList(const std::string& host, const std::string& credential1,
                      const std::string& credential2, file_list& list);
  // Progress gets 0 first, then the percentage after each piece that does not finish.
  int32_t downloadFile(const std::string& host, const std::string& credential1,
                       const std::string& credential2, const std::string& fileName,
                       const std::string& localPath, const Progress& progress);
  int32_t deleteFile(const std::string& host, const std::string& credential1,
                     const std::string& credential2, const std::string& fileName);

  // Stops a running download from any thread.
  void stopDownload() { m_bDownloading = 0; }
  void setSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }

 private:
  std::atomic<int32_t> m_bDownloading{0};
  std::atomic<std::chrono::milliseconds> silenceLimit_{kDefaultSilenceLimit};
};

}  // namespace devlink
