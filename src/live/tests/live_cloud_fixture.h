#pragma once

#include <gtest/gtest.h>

#include <QTcpServer>
#include <algorithm>
#include <string>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "local_world.h"
#include "platform/config.h"

namespace live::testing {

// A simulated cloud on free ports, signed in as the demo user.
class LiveCloudTest : public ::testing::Test {
 protected:
  void SetUp() override { signIn(); }
  void TearDown() override { signOut(); }

  void signIn() {
    account::UserLoginModel::shareManager().setToken(QString::fromStdString(
        world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
  }
  static void signOut() { account::UserLoginModel::shareManager().setToken({}); }

  devsim::World& world() { return *world_; }

  // Requests of `method` to paths starting with `prefix` that the cloud has seen.
  long seen(const std::string& method, const std::string& prefix) {
    const auto requests = world_->cloud().requests();
    return std::count_if(requests.begin(), requests.end(), [&](const devsim::HttpRequest& r) {
      return r.method == method && r.path.rfind(prefix, 0) == 0;
    });
  }

  // Points the app at a port nobody listens on, so requests end in a transport error.
  static void pointCloudAtAClosedPort() {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    auto values = platform::Config::get();
    values.cloudBaseUrl = "https://127.0.0.1:" + std::to_string(port) + "/v1/api/";
    platform::Config::set(values);
  }

 private:
  devsim::LocalWorld world_;
};

}  // namespace live::testing
