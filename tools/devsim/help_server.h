#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "accept_loop.h"

namespace devsim {

// How the help server answers; switches for tests.
enum class HelpMode {
  Up,     // the pages
  Down,   // connections close without an answer
  Error,  // every page answers 500
  Stall,  // requests are read and never answered
};

// The maker's help pages on plain HTTP: "/rcode/index.html" (titled, with a link to a second
// page and one to another host), "/rcode/second.html" and "/rcode/slow.html", which answers
// `slowMs` late. Links are large blocks at fixed places, so a test can click them.
class HelpServer {
 public:
  static constexpr int kLinkHeight = 120;        // each link block's height in CSS pixels
  static constexpr int kSecondLinkTop = 0;       // the link to the second page
  static constexpr int kOtherHostLinkTop = 160;  // the link to another host
  static constexpr int kInsecureLinkTop = 320;   // a link of a scheme the page must not follow
  static constexpr const char* kIndexTitle = "Porchlight help";
  static constexpr const char* kSecondTitle = "Porchlight help: devices";
  static constexpr const char* kOtherHostUrl = "https://example.invalid/elsewhere.html";

  HelpServer() = default;
  ~HelpServer() { stop(); }
  HelpServer(const HelpServer&) = delete;
  HelpServer& operator=(const HelpServer&) = delete;

  uint16_t start(const std::string& host, uint16_t port);
  void stop();

  void setMode(HelpMode mode) { mode_ = mode; }
  void setSlowMs(int ms) { slowMs_ = ms; }
  // The paths asked for, oldest first.
  std::vector<std::string> requests() const;

 private:
  class Session;
  void served(const std::string& path);

  AcceptLoop loop_;
  std::atomic<HelpMode> mode_{HelpMode::Up};
  std::atomic<int> slowMs_{1500};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace devsim
