#pragma once

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <atomic>
#include <memory>
#include <optional>

#include "account/my_http_manneger.h"
#include "local_world.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"

namespace account::testing {

// A simulated world on free ports that this process's config points at.
class CloudTest : public ::testing::Test {
 protected:
  devsim::World& world() { return *world_; }
  static QString api(const char* path) { return CloudAPIBaseURL() + QLatin1String(path); }

 private:
  devsim::LocalWorld world_;
};

// Waits until the HTTP client's thread has returned from the reply it handles now, if any, and
// main has run what that reply handed over: a request to a closed port is answered on the same
// thread, after it.
inline bool clientSettled() {
  QTcpServer closed;
  if (!closed.listen(QHostAddress::LocalHost)) return false;
  const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
  closed.close();
  auto done = std::make_shared<std::atomic<bool>>(false);
  MyHttpManneger::shareManneger().getHttpRequestWithUrl(
      url, [done](auto&, auto&, auto&) { platform::MainQueue::async([done] { *done = true; }); });
  return platform::testing::waitUntil([&] { return done->load(); });
}

// One reply as the completion block saw it.
struct SeenReply {
  std::optional<QByteArray> data;
  std::optional<HttpUrlResponse> response;
  std::optional<HttpError> error;
  bool onMain = true;
};

}  // namespace account::testing
