#pragma once

#include <QString>
#include <mutex>
#include <vector>

#include "platform/file_faults.h"

namespace platform::testing {

// What FileFaults tells the user while this lives; what waited for a teller before is dropped.
class ToldFileFaults {
 public:
  ToldFileFaults() {
    FileFaults::setTeller([this](const QString& message) {
      std::lock_guard lock(mutex_);
      messages_.push_back(message);
    });
    clear();
  }
  ~ToldFileFaults() { FileFaults::setTeller(nullptr); }
  ToldFileFaults(const ToldFileFaults&) = delete;
  ToldFileFaults& operator=(const ToldFileFaults&) = delete;

  std::vector<QString> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<QString> messages_;
};

}  // namespace platform::testing
