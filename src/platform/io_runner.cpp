/*
 * Keeps one io_context running on a thread of its own; an exception from a handler is logged and
 * run() is entered again.
 */
#include "platform/io_runner.h"

#include "platform/dlog.h"

namespace platform {

IoRunner& IoRunner::shared() {
  static IoRunner runner;
  return runner;
}

// The guard keeps run() from returning while no operation is pending.
IoRunner::IoRunner() : guard_(boost::asio::make_work_guard(context_)) {
  thread_ = std::thread([this] {
    for (;;) {
      try {
        context_.run();
        return;
      } catch (const std::exception& e) {
        DLOG("io handler threw %s", e.what());
      }
    }
  });
}

IoRunner::~IoRunner() {
  guard_.reset();
  context_.stop();
  thread_.join();
}

}  // namespace platform
