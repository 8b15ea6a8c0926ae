#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "account/my_http_manneger.h"
#include "local_world.h"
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

// One reply as the completion block saw it.
struct SeenReply {
  std::optional<QByteArray> data;
  std::optional<HttpUrlResponse> response;
  std::optional<HttpError> error;
  bool onMain = true;
};

}  // namespace account::testing
