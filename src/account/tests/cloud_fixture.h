#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "account/my_http_manneger.h"
#include "platform/testing/wait.h"
#include "world.h"

namespace account::testing {

// A simulated world on free ports that this process's config points at.
class CloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devsim::World::Options options;
    options.caFile = dir_.filePath("ca.pem").toStdString();
    world_ = std::make_unique<devsim::World>(options);
    world_->start();
    world_->applyToConfig();
  }

  devsim::World& world() { return *world_; }
  static QString api(const char* path) { return CloudAPIBaseURL() + QLatin1String(path); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<devsim::World> world_;
};

// One reply as the completion block saw it.
struct SeenReply {
  std::optional<QByteArray> data;
  std::optional<HttpUrlResponse> response;
  std::optional<HttpError> error;
  bool onMain = true;
};

}  // namespace account::testing
