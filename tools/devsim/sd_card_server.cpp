/*
 * Answers JSON requests over TCP, each ended by CRLF, from a folder on disk, with switches for
 * slow, missing or cut-off replies. One thread accepts connections and starts a worker for each;
 * the worker cuts lines out of the byte stream, records them, sends a reply and, for a download,
 * streams the file behind it. One mutex guards the settings, the recorded lines, the open
 * descriptors and the worker list. Workers copy the settings once per request, so a changed switch
 * acts from the next request on.
 */
#include "sd_card_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "link/json_node.h"
#include "link/json_output.h"
#include "link/json_parser.h"

namespace devsim {

namespace fs = std::filesystem;

namespace {

// Checked before a read, not after: with 65535 bytes waiting, one more read of 4096 may take the
// buffer to 69631.
constexpr size_t kMaxRequestLine = 64 * 1024;

// json_escape hands over a malloc'd string, so it is copied and freed here; a null result becomes
// an empty string.
std::string escaped(const std::string& text) {
  char* e = json_escape(text.c_str());
  std::string out = e ? e : "";
  std::free(e);
  return out;
}

// The decoded string value of a top-level member, or empty.
std::string member(const json_node* root, const char* key) {
  const json_node* label = json_find_first_label(root, key);
  if (!label || !label->child || label->child->type != JSON_STRING || !label->child->text)
    return {};
  char* text = json_unescape(label->child->text);
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

// Accepts a single path component, so that folder / name is a direct entry of the folder. With a
// slash let through, "../x" would climb out and "/x" would replace the folder altogether, as
// fs::path does with an absolute right-hand side.
bool safeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

struct CardFile {
  std::string name;
  uintmax_t size;
};

std::vector<CardFile> listFolder(const std::string& folder) {
  std::vector<CardFile> files;
  // With an error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec))
      files.push_back({entry.path().filename().string(), entry.file_size(ec)});
  // Directory iteration has no defined order; sorting by name makes the list the same from one
  // request to the next.
  std::sort(files.begin(), files.end(),
            [](const CardFile& a, const CardFile& b) { return a.name < b.name; });
  return files;
}

// Reads until the client hangs up (or the server stops); a silent device does just this.
void drain(int fd) {
  char scrap[4096];
  while (::recv(fd, scrap, sizeof scrap, 0) > 0) {
  }
}

}  // namespace

SdCardServer::SdCardServer(std::string folder) : folder_(std::move(folder)) {}

SdCardServer::~SdCardServer() { stop(); }

// The host has to be a dotted IPv4 address, since inet_pton does not resolve names. Call stop()
// before starting again: assigning to a thread that is still joinable terminates the program.
uint16_t SdCardServer::start(const std::string& host, uint16_t port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("sd card: no socket");
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    listener_ = -1;
    throw std::runtime_error("sd card: cannot listen on " + host + ":" + std::to_string(port));
  }
  // getsockname has overwritten the address with the bound one, so this is the real port even when
  // 0 was asked for.
  port_ = ntohs(address.sin_port);
  // Cleared before the thread starts; left over from an earlier stop(), it would end the accept
  // loop at once.
  stopping_ = false;
  acceptor_ = std::thread([this] { acceptLoop(); });
  return port_;
}

void SdCardServer::stop() {
  // Makes a second stop(), or the destructor after an explicit stop(), do nothing.
  if (!acceptor_.joinable()) return;
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // The shutdown wakes the blocked accept. The listener is closed only after the join, so the
  // acceptor cannot use a descriptor number that has been given to something else, and no worker
  // is added from here on.
  acceptor_.join();
  ::close(listener_);
  listener_ = -1;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // Wakes workers blocked in recv or send. The workers are joined outside the lock, because each
    // needs the mutex to take itself off the connection set before it ends.
    for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
}

void SdCardServer::setCredentials(std::string user, std::string password) {
  std::lock_guard lock(mutex_);
  settings_.user = std::move(user);
  settings_.password = std::move(password);
}

void SdCardServer::setCardBytes(uint64_t total, uint64_t free) {
  std::lock_guard lock(mutex_);
  settings_.totalBytes = total;
  settings_.freeBytes = free;
}

void SdCardServer::setPacing(size_t bytes, int delayMs) {
  std::lock_guard lock(mutex_);
  settings_.paceBytes = bytes;
  settings_.paceDelayMs = delayMs;
}

void SdCardServer::setSilent(bool silent) {
  std::lock_guard lock(mutex_);
  settings_.silent = silent;
}

void SdCardServer::setHangUpBeforeReply(bool hangUp) {
  std::lock_guard lock(mutex_);
  settings_.hangUp = hangUp;
}

void SdCardServer::setStallAfter(int64_t fileBytes) {
  std::lock_guard lock(mutex_);
  settings_.stallAfter = fileBytes;
}

void SdCardServer::setReplyOverride(std::string raw) {
  std::lock_guard lock(mutex_);
  settings_.replyOverride = std::move(raw);
}

std::vector<std::string> SdCardServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

size_t SdCardServer::openConnections() const {
  std::lock_guard lock(mutex_);
  return connections_.size();
}

SdCardServer::Settings SdCardServer::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void SdCardServer::record(std::string text) {
  std::lock_guard lock(mutex_);
  received_.push_back(std::move(text));
}

void SdCardServer::acceptLoop() {
  while (!stopping_) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call or a client that left before being accepted is no reason to stop;
      // other errors, among them the one stop() provokes, end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    // Inserted before the worker exists and under the lock it needs to erase the entry, so the
    // erase cannot come first. A finished worker stays in the list until stop() joins it.
    connections_.insert(fd);
    workers_.emplace_back([this, fd] { serve(fd); });
  }
}

// Keeps unread bytes between rounds, so a request split over several reads is joined and two
// requests in one read are answered in turn. An overlong line is treated as a hang-up by setting
// the count to 0.
void SdCardServer::serve(int fd) {
  std::string pending;
  char chunk[4096];
  for (;;) {
    const size_t lineEnd = pending.find("\r\n");
    if (lineEnd == std::string::npos) {
      const ssize_t n = pending.size() < kMaxRequestLine ? ::recv(fd, chunk, sizeof chunk, 0) : 0;
      if (n > 0) {
        pending.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (!pending.empty()) record(pending);  // the close line after a list has no line end
      break;
    }
    const std::string line = pending.substr(0, lineEnd);
    pending.erase(0, lineEnd + 2);
    record(line + "\r\n");
    const Settings s = settings();
    // Hanging up wins over silence when both are set; the request has been recorded by now in
    // either case.
    if (s.hangUp) break;
    if (s.silent) {
      drain(fd);
      break;
    }
    std::string file;
    // With an override reply() is not called at all, so no file follows and a delete request
    // deletes nothing. The empty reply to "close" sends no bytes, and the loop goes back to
    // reading.
    const std::string out = s.replyOverride.empty() ? reply(line, s, file) : s.replyOverride;
    if (!send(fd, out, s)) break;
    if (file.empty()) continue;
    std::ifstream in(file, std::ios::binary);
    // A limit of 0 sends the reply but no file bytes. With 100000 and a larger file, the pieces
    // are 65536 and 34464 bytes.
    int64_t left = s.stallAfter >= 0 ? s.stallAfter : INT64_MAX;
    std::string piece(64 * 1024, '\0');
    bool sent = true;
    while (sent && left > 0 && in) {
      in.read(piece.data(), static_cast<std::streamsize>(
                                std::min<int64_t>(left, static_cast<int64_t>(piece.size()))));
      // The last read usually comes up short and sets the stream's fail state, yet gcount still
      // tells how many bytes to send.
      const auto n = static_cast<size_t>(in.gcount());
      if (n == 0) break;
      sent = send(fd, piece.substr(0, n), s);
      left -= static_cast<int64_t>(n);
    }
    if (!sent) break;
    // Goes silent even if the file was shorter than the limit.
    if (s.stallAfter >= 0) {
      drain(fd);
      break;
    }
  }
  // Erase and close share one lock, so stop() never shuts down a descriptor number that has been
  // closed and reused.
  std::lock_guard lock(mutex_);
  connections_.erase(fd);
  ::close(fd);
}

// Cuts the data into paced steps: 10 bytes at a pace of 4 go out as 4, 4 and 2 with two waits. The
// wait falls between steps of one call, not before the first. The inner loop finishes a step the
// socket took only in part.
bool SdCardServer::send(int fd, const std::string& data, const Settings& s) {
  const size_t step = s.paceBytes ? s.paceBytes : data.size();
  for (size_t at = 0; at < data.size();) {
    if (at && s.paceDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(s.paceDelayMs));
    const size_t end = std::min(data.size(), at + step);
    while (at < end) {
      // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that would
      // end the process.
      const ssize_t n = ::send(fd, data.data() + at, end - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
  }
  return true;
}

std::string SdCardServer::reply(const std::string& line, const Settings& s, std::string& sendFile) {
  json_node* root = nullptr;
  if (json_parse_document(&root, line.c_str()) != JSON_RESULT_OK)
    return "{\"cmd\":\"response_error\",\"result\":\"bad request\"}\r\n";
  const std::string cmd = member(root, "cmd");
  const std::string verification = member(root, "verification");
  const std::string name = member(root, "file_name");
  // The tree can go now, as member() returned copies.
  json_free_value(&root);
  if (cmd == "close") return {};

  // The comparison is exact: user "u" with password "p" needs "u/p".
  const bool allowed = s.user.empty() || verification == s.user + "/" + s.password;
  const std::string result = allowed ? "success" : "verification failed";
  // Built from an unchecked name, so the branches below call safeName() before they touch the
  // path.
  const fs::path path = fs::path(folder_) / name;
  std::error_code ec;
  if (cmd == "request_get_file_number") {
    const size_t count = allowed ? listFolder(folder_).size() : 0;
    return "{\"cmd\":\"response_get_file_number\",\"result\":\"" + result +
           "\",\"file_number\":" + std::to_string(count) + ",\"SDtotalBytes\":\"" +
           std::to_string(s.totalBytes) + "\",\"SDfreeBytes\":\"" + std::to_string(s.freeBytes) +
           "\"}\r\n";
  }
  if (cmd == "request_get_file_list") {
    const auto files = allowed ? listFolder(folder_) : std::vector<CardFile>{};
    std::string list;
    for (const auto& f : files)
      list += (list.empty() ? "" : ",") + std::string("{\"file_name\":\"") + escaped(f.name) +
              "\",\"file_size\":\"" + std::to_string(f.size) + "\"}";
    return "{\"cmd\":\"response_get_file_list\",\"result\":\"" + result +
           "\",\"file_number\":" + std::to_string(files.size()) + ",\"file_list\":[" + list +
           "]}\r\n";
  }
  if (cmd == "request_download_file") {
    const bool found = allowed && safeName(name) && fs::is_regular_file(path, ec);
    const uintmax_t size = found ? fs::file_size(path, ec) : 0;
    // Set only for a file that was found; this is what makes serve() send bytes after the JSON
    // line.
    if (found) sendFile = path.string();
    return "{\"cmd\":\"response_download_file\",\"result\":\"" +
           (found     ? result
            : allowed ? "no such file"
                      : result) +
           "\",\"file_size\":" + std::to_string(size) + "}\r\n";
  }
  if (cmd == "request_delete_file") {
    // The order matters: remove() is not reached for a refused client or name, and its false
    // return for a missing file becomes "no such file".
    const bool removed = allowed && safeName(name) && fs::remove(path, ec);
    return "{\"cmd\":\"response_delete_file\",\"result\":\"" +
           (removed   ? result
            : allowed ? "no such file"
                      : result) +
           "\",\"file_size\":0}\r\n";
  }
  return "{\"cmd\":\"response_error\",\"result\":\"unknown command\"}\r\n";
}

}  // namespace devsim
