/*
 * Runs the card operations, each over its own connection: count, list, delete and download. An
 * operation checks its arguments, builds a request line and calls Connection::exchange, which
 * connects, sends, reads up to the end of the JSON head and parses it. verdict then judges the
 * reply, and a close line ends a successful exchange. A download goes on reading file bytes from
 * the same connection into a PartialFile. One Waiting object per operation carries the time limits
 * and retry allowance through its calls, while the stop flag and silence limit are atomics that
 * other threads may change.
 */
#include "tcp_client_singleton.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "link/json_output.h"
#include "link/sd_card_reply.h"
#include "platform/config.h"
#include "platform/dlog.h"

namespace devlink {

namespace {

using Clock = std::chrono::steady_clock;
using Result = TcpClientSingleton::Result;

constexpr int kConnectWaitMs = 10000;
constexpr size_t kDownloadReadMax = 2000;
// The head limits cap how many bytes readHead collects without finding the end of the JSON line
// before it answers BadReply.
constexpr size_t kCountHeadLimit = 200;
constexpr size_t kListHeadLimit = 8000000;
constexpr size_t kDownloadHeadLimit = 4000;
constexpr size_t kDeleteHeadLimit = 200;
constexpr int kUnlimited = -1;

// How one operation waits for the device.
struct Waiting {
  int stepMs;           // one wait; a download checks its stop flag after each
  int failuresAllowed;  // failed waits (EAGAIN, EINTR) tolerated, or kUnlimited
  // In readSome this is the longest gap without data; in sendAll it is the whole time during which
  // a blocked send is retried.
  std::chrono::milliseconds silence;
  std::function<bool()> stopped;  // only downloads can be stopped
};

bool retryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// One short connection to the device's card service.
class Connection {
 public:
  Connection() = default;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Result open(const std::string& host) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return Result::ConnectFailed;
    const std::string port = std::to_string(platform::Config::get().sdCardPort);
    // On failure connectPushServer closes the socket and sets fd_ to -1 through the pointer, so
    // the destructor does not close it a second time.
    return TcpClientSingleton::connectPushServer(&fd_, host, port) == 0 ? Result::Success
                                                                        : Result::ConnectFailed;
  }

  // Everything or nothing: a partly sent request would leave the device waiting for ever.
  Result sendAll(std::string_view data, const Waiting& waiting) {
    // Set once for the whole request, so partial progress does not extend it.
    const auto deadline = Clock::now() + waiting.silence;
    while (!data.empty()) {
      // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error; otherwise SIGPIPE would by
      // default end the process.
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n > 0) {
        data.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && retryable(errno) && Clock::now() < deadline) {
        // The result of this wait is not needed: the next send shows whether there is room, and
        // the deadline ends the retries.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, waiting.stepMs);
        continue;
      }
      DLOG("send error = %d", n < 0 ? errno : 0);
      return Result::TransferFailed;
    }
    return Result::Success;
  }

  // Appends what arrives next, at most max bytes.
  Result readSome(std::string& into, size_t max, Waiting& waiting) {
    // The silence clock starts afresh on each call, so a slow but steady transfer can last longer
    // than the limit.
    auto lastData = Clock::now();
    for (;;) {
      const auto quiet =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastData);
      if (quiet >= waiting.silence) {
        DLOG("device silent for %lld ms", static_cast<long long>(quiet.count()));
        return Result::TransferFailed;
      }
      // The last wait is shortened to what is left of the silence: with a 30000 ms limit, 4000 ms
      // steps and 28000 ms already quiet, it waits 2000 ms.
      const auto step = std::min<int64_t>(waiting.stepMs, (waiting.silence - quiet).count());
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(step));
      if (ready == 0) {
        // The stop flag is looked at here only when a wait passes without data; while data keeps
        // coming, downloadFile checks it between pieces.
        if (waiting.stopped && waiting.stopped()) return Result::Cancelled;
        continue;
      }
      if (ready < 0) {
        const int error = errno;
        DLOG("select error: %s", std::strerror(error));
        if (retryable(error) && waiting.failuresAllowed != 0) {
          // The count lives in the operation's Waiting object and carries over between calls.
          // Starting at 2, two interrupted waits are tolerated and the third fails; kUnlimited is
          // negative and is not counted down.
          if (waiting.failuresAllowed > 0) --waiting.failuresAllowed;
          continue;
        }
        return Result::TransferFailed;
      }
      char chunk[64 * 1024];
      const ssize_t n = ::recv(fd_, chunk, std::min(max, sizeof chunk), 0);
      if (n > 0) {
        into.append(chunk, static_cast<size_t>(n));
        return Result::Success;
      }
      // A socket reported ready can still have nothing to read, so the wait resumes without
      // resetting the silence clock or using up an allowed failure.
      if (n < 0 && retryable(errno)) continue;
      // Zero bytes means the device closed the connection, which is logged as error 0.
      DLOG("recv error = %d", n < 0 ? errno : 0);
      return Result::TransferFailed;
    }
  }

  // Connects, sends the request line and reads the reply head; `rest` gets what came after
  // it (a download's first file bytes).
  Result exchange(const std::string& host, const std::string& line, size_t headLimit,
                  size_t readMax, Waiting& waiting, SdCardReply& reply, std::string& rest) {
    if (open(host) != Result::Success) return Result::ConnectFailed;
    if (sendAll(line, waiting) != Result::Success) return Result::TransferFailed;
    std::string received;
    size_t end = 0;
    if (const Result r = readHead(received, headLimit, readMax, waiting, end); r != Result::Success)
      return r;
    // The head is split off before parsing because the bytes behind it may be raw file content,
    // not JSON.
    reply = SdCardReply::parse(received.substr(0, end));
    rest = received.substr(end);
    return Result::Success;
  }

  // The close line ends a successful exchange; the result stands even if it cannot be sent.
  void close(std::string_view line, const Waiting& waiting) {
    if (sendAll(line, waiting) != Result::Success) DLOG("close line not sent");
  }

  // Reads until the reply head is complete: its end, or the failure.
  Result readHead(std::string& received, size_t limit, size_t readMax, Waiting& waiting,
                  size_t& headEnd) {
    size_t searched = 0;  // a trickling reply is not searched again from its start
    for (;;) {
      // Steps back two bytes because the three-byte terminator may be split between reads. If 10
      // bytes ended in "}\r" and "\n" comes next, the search starts at 8, finds the match there
      // and gives 8 + 3 = 11.
      const size_t from = searched > 2 ? searched - 2 : 0;
      if (auto end = SdCardReply::headEnd(std::string_view(received).substr(from))) {
        headEnd = from + *end;
        return Result::Success;
      }
      searched = received.size();
      // Checked after the search, so a head that fills the limit exactly is still accepted.
      if (received.size() >= limit) return Result::BadReply;
      const Result r = readSome(received, std::min(readMax, limit - received.size()), waiting);
      if (r != Result::Success) return r;
    }
  }

 private:
  int fd_ = -1;
};

bool validArgument(const std::string& text, size_t maxLength) {
  return text.size() <= maxLength && text.find('\0') == std::string::npos;
}

bool validRequest(const std::string& credential1, const std::string& credential2,
                  const std::string* fileName = nullptr) {
  return validArgument(credential1, TcpClientSingleton::kMaxCredentialLength) &&
         validArgument(credential2, TcpClientSingleton::kMaxCredentialLength) &&
         (!fileName || validArgument(*fileName, TcpClientSingleton::kMaxFileNameLength));
}

// Credentials a and b with file x give
// {"cmd":"request_delete_file","verification":"a/b","file_name":"x"} plus the line end. Each part
// is escaped on its own, so quotes inside it cannot end the JSON string early.
std::string requestLine(const char* cmd, const std::string& credential1,
                        const std::string& credential2, const std::string* fileName = nullptr) {
  std::string line = std::string("{\"cmd\":\"") + cmd + "\",\"verification\":\"" +
                     json_escape(credential1) + "/" + json_escape(credential2) + "\"";
  if (fileName) line += ",\"file_name\":\"" + json_escape(*fileName) + "\"";
  return line + "}\r\n";
}

// The common checks: required members present (and counts readable), the expected response,
// then the device's own verdict.
Result verdict(const SdCardReply& reply, const char* expectedCmd, bool requiredPresent) {
  // Form is checked before the result, so Refused means a complete reply to the right command. A
  // refusal that leaves out the required number comes back as BadReply.
  if (!reply.parsed || reply.cmd.empty() || reply.result.empty() || !requiredPresent ||
      reply.cmd != expectedCmd)
    return Result::BadReply;
  return reply.result == "success" ? Result::Success : Result::Refused;
}

// The local file of a download: written under a temporary name, renamed only when complete.
class PartialFile {
 public:
  explicit PartialFile(std::string path) : path_(std::move(path)) {}
  ~PartialFile() {
    if (file_) std::fclose(file_);
    // A non-empty temporary_ marks an uncommitted file, so each early return in downloadFile
    // removes the partial data here.
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  bool open() {
    // The temporary file sits in the target's directory, which keeps the rename within one file
    // system; mkostemp replaces the X's in name with a unique suffix.
    std::string name = path_ + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Recorded as soon as the file exists, so the destructor removes it even if fdopen fails.
    temporary_ = name;
    ::fchmod(fd, 0644);
    file_ = ::fdopen(fd, "wb+");
    // fdopen takes over the descriptor only when it succeeds; after a failure it must be closed
    // here.
    if (!file_) ::close(fd);
    return file_ != nullptr;
  }
  bool write(const char* data, size_t length) {
    return TcpClientSingleton::writeEx(file_, data, length) == static_cast<int64_t>(length);
  }
  bool commit() {
    // fclose writes out the buffered bytes, so a full disk may show up only now. The stream is
    // gone whatever the result, hence file_ is cleared before any return.
    const bool flushed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || ::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
    // From here the destructor has nothing to unlink. After a failed flush or rename the name is
    // kept, and the temporary file is removed.
    temporary_.clear();
    return true;
  }

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
};

}  // namespace

int32_t TcpClientSingleton::connectPushServer(int* socket, const std::string& host,
                                              const std::string& port) {
  const auto fail = [socket] {
    if (*socket >= 0) ::close(*socket);
    *socket = -1;
    return -1;
  };
  char* end = nullptr;
  const long portNumber = std::strtol(port.c_str(), &end, 10);
  // A non-zero *end means characters were left after the number, so "66x" is rejected.
  if (port.empty() || *end || portNumber < 0 || portNumber > 65535) return fail();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // No service name is passed; the port is filled in below. Only the first IPv4 address found is
  // tried.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return fail();
  sockaddr_in address{};
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(static_cast<uint16_t>(portNumber));

  const int flags = ::fcntl(*socket, F_GETFL);
  // The socket stays non-blocking after the connect, which is why sendAll and readSome must handle
  // EAGAIN and wait with poll.
  if (flags < 0 || ::fcntl(*socket, F_SETFL, flags | O_NONBLOCK) < 0) return fail();
  if (::connect(*socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return fail();
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectWaitMs);
    pollfd p{*socket, POLLOUT, 0};
    int ready = 0;
    while ((ready = ::poll(&p, 1, kConnectWaitMs)) < 0 && errno == EINTR &&
           Clock::now() < deadline) {
    }
    // A socket also turns writable when its connect fails, so poll alone proves nothing; SO_ERROR
    // holds the outcome, with 0 for connected.
    int error = 0;
    socklen_t length = sizeof error;
    if (ready <= 0 || ::getsockopt(*socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error)
      return fail();
  }
  DLOG("connect server ok");
  return 0;
}

int64_t TcpClientSingleton::writeEx(std::FILE* file, const char* data, size_t length) {
  size_t written = 0;
  // Continues after a short fwrite from where it stopped. A length of 0 skips the loop and returns
  // 0, which PartialFile::write counts as success.
  while (written < length) {
    const size_t n = std::fwrite(data + written, 1, length - written, file);
    if (n == 0) return -1;
    written += n;
  }
  return static_cast<int64_t>(length);
}

int32_t TcpClientSingleton::getFileNumber(const std::string& host, const std::string& credential1,
                                          const std::string& credential2, int32_t& fileNumber,
                                          std::string& totalBytes, std::string& freeBytes) {
  if (!validRequest(credential1, credential2)) return BadArgument;
  Connection connection;
  Waiting waiting{4000, 2, silenceLimit_.load(), nullptr};
  SdCardReply reply;
  std::string rest;
  if (const Result r = connection.exchange(
          host, requestLine("request_get_file_number", credential1, credential2), kCountHeadLimit,
          kCountHeadLimit, waiting, reply, rest);
      r != Success)
    return r;
  const auto number = SdCardReply::count(reply.fileNumber, INT32_MAX);
  if (const Result r = verdict(reply, "response_get_file_number", number.has_value()); r != Success)
    return r;
  // The outputs change only after the verdict, and a total missing from the reply leaves the
  // caller's string as it was.
  fileNumber = static_cast<int32_t>(*number);
  if (!reply.totalBytes.empty()) totalBytes = reply.totalBytes;
  if (!reply.freeBytes.empty()) freeBytes = reply.freeBytes;
  connection.close("{\"cmd\":\"close\"}\r\n", waiting);
  return Success;
}

int32_t TcpClientSingleton::getFileList(const std::string& host, const std::string& credential1,
                                        const std::string& credential2, file_list& list) {
  if (!validRequest(credential1, credential2)) return BadArgument;
  Connection connection;
  Waiting waiting{4000, kUnlimited, silenceLimit_.load(), nullptr};
  SdCardReply reply;
  std::string rest;
  if (const Result r =
          connection.exchange(host, requestLine("request_get_file_list", credential1, credential2),
                              kListHeadLimit, kListHeadLimit, waiting, reply, rest);
      r != Success)
    return r;
  // The list is replaced before the verdict, so a reply judged BadReply or Refused still changes
  // it; a failed exchange leaves it untouched.
  list.names.clear();
  list.sizes.clear();
  for (const auto& file : reply.files) {
    list.names.push_back(file.name);
    list.sizes.push_back(file.size);
  }
  // The count comes from the entries actually read. The reply's own file_number only has to be a
  // readable number and is not compared with it.
  list.count = static_cast<int32_t>(std::min<size_t>(reply.files.size(), INT32_MAX));
  if (const Result r = verdict(reply, "response_get_file_list",
                               SdCardReply::count(reply.fileNumber, INT32_MAX).has_value());
      r != Success)
    return r;
  connection.close("{\"cmd\":\"close\"}", waiting);  // after a list: no line end
  return Success;
}

int32_t TcpClientSingleton::deleteFile(const std::string& host, const std::string& credential1,
                                       const std::string& credential2,
                                       const std::string& fileName) {
  if (!validRequest(credential1, credential2, &fileName)) return BadArgument;
  Connection connection;
  Waiting waiting{4000, kUnlimited, silenceLimit_.load(), nullptr};
  SdCardReply reply;
  std::string rest;
  if (const Result r = connection.exchange(
          host, requestLine("request_delete_file", credential1, credential2, &fileName),
          kDeleteHeadLimit, kDeleteHeadLimit, waiting, reply, rest);
      r != Success)
    return r;
  // A delete reply must carry a readable file_size, though its value is not used.
  if (const Result r =
          verdict(reply, "response_delete_file", SdCardReply::count(reply.fileSize).has_value());
      r != Success)
    return r;
  connection.close("{\"cmd\":\"close\"}\r\n", waiting);
  return Success;
}

int32_t TcpClientSingleton::downloadFile(const std::string& host, const std::string& credential1,
                                         const std::string& credential2,
                                         const std::string& fileName, const std::string& localPath,
                                         const Progress& progress) {
  if (!validRequest(credential1, credential2, &fileName)) return BadArgument;
  // Set before the exchange, so a stopDownload that comes while the head is awaited clears it and
  // ends the wait with Cancelled.
  m_bDownloading = 1;
  if (progress) progress(0);
  Connection connection;
  // One-second steps bound how long a quiet device can delay the notice of a stop.
  Waiting waiting{1000, kUnlimited, silenceLimit_.load(), [this] { return m_bDownloading == 0; }};
  SdCardReply reply;
  std::string rest;
  if (const Result r = connection.exchange(
          host, requestLine("request_download_file", credential1, credential2, &fileName),
          kDownloadHeadLimit, kDownloadReadMax, waiting, reply, rest);
      r != Success)
    return r;
  const auto size = SdCardReply::count(reply.fileSize);
  if (const Result r = verdict(reply, "response_download_file", size.has_value()); r != Success)
    return r;

  // The local file is created only after the device has agreed, so a refused download leaves
  // nothing on disk.
  PartialFile file(localPath);
  if (!file.open()) return LocalFileUnopenable;
  // Bytes after the reply line are the file's first; anything past its size is not the file's.
  int64_t have = std::min<int64_t>(static_cast<int64_t>(rest.size()), *size);
  // With 1500 bytes already read and a file size of 1000, have is 1000 and the rest is dropped.
  // For size 0 the loop is skipped and an empty file is committed.
  if (!file.write(rest.data(), static_cast<size_t>(have))) return LocalWriteFailed;
  while (have < *size) {
    std::string piece;
    // Asks for no more than the file still lacks: at 4000 of 5000 bytes it reads at most 1000.
    const auto want = std::min<int64_t>(static_cast<int64_t>(kDownloadReadMax), *size - have);
    if (const Result r = connection.readSome(piece, static_cast<size_t>(want), waiting);
        r != Success)
      return r;
    if (!file.write(piece.data(), piece.size())) return LocalWriteFailed;
    have += static_cast<int64_t>(piece.size());
    // Leaves before the stop check, so a stop that arrives with the last piece does not discard a
    // complete file.
    if (have >= *size) break;
    if (m_bDownloading == 0) return Cancelled;
    // Integer division rounds down: 3000 of 8000 bytes reports 37.
    if (progress) progress(static_cast<int32_t>(have * 100 / *size));
  }
  // The file is in place before the close line is sent, so trouble with that line cannot undo the
  // download.
  if (!file.commit()) return LocalWriteFailed;
  connection.close("{\"cmd\":\"close\"}\r\n", waiting);
  return Success;
}

}  // namespace devlink
