/*
 * Checks the simulated cloud's HTTPS server from the client's side: routing, replaced answers,
 * delays and certificate trust. The tests install their own handlers on a running world. SetUp
 * names the CA file before start() and calls applyToConfig() before any request, because the
 * client takes the CA it trusts from the platform config.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "certificate_authority.h"
#include "cloud_request.h"
#include "platform/config.h"
#include "world.h"

namespace {

using devsim::testing::Reply;
using devsim::testing::send;

class CloudServer : public ::testing::Test {
 protected:
  void SetUp() override {
    devsim::World::Options options;
    options.caFile = dir.filePath("ca.pem").toStdString();
    world = std::make_unique<devsim::World>(options);
    world->start();
    world->applyToConfig();
  }
  // The base already ends in "/v1/api/", so "user" reaches the route "/v1/api/user".
  QString url(const std::string& path) const {
    return QString::fromStdString(world->cloudBaseUrl() + path);
  }
  // Declared before world, so the directory with the CA file outlives the world that uses it.
  QTemporaryDir dir;
  std::unique_ptr<devsim::World> world;
};

}  // namespace

TEST_F(CloudServer, ConfiguredCaIsTrustedAndRoutesMatchSegmentsAndQuery) {
  devsim::HttpRequest seen;
  world->cloud().route("PUT", "/v1/api/user/device/{device_id}", [&](const devsim::HttpRequest& r) {
    seen = r;
    return devsim::HttpResponse::json(R"({"message":"success"})");
  });
  // The query must be split at "&" before it is decoded: name=a%26b+c then gives "a&b c", with the
  // plus as a space. Decoded first, it would break off after "a".
  const Reply reply = send("PUT", url("user/device/3000000000?name=a%26b+c&x=%E6%B5%8B"), "{}");
  ASSERT_EQ(reply.error, QNetworkReply::NoError);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "application/json");
  EXPECT_EQ(reply.body, R"({"message":"success"})");
  EXPECT_EQ(seen.params.at("device_id"), "3000000000");
  EXPECT_EQ(seen.query.at("name"), "a&b c");
  EXPECT_EQ(seen.query.at("x"), "测");
  EXPECT_EQ(seen.body, "{}");
}

TEST_F(CloudServer, UnknownRouteIs404AndFailureSwitchReplaces) {
  world->cloud().route("GET", "/v1/api/user", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::json(R"({"message":"success"})");
  });
  EXPECT_EQ(send("GET", url("nothing")).status, 404);
  // The replacement may have status 200 as well, for errors told only in the body. Status 0 takes
  // it away, and the route's own handler answers again.
  world->cloud().setFailure("GET", "/v1/api/user", 200, R"({"message":"invalid token"})");
  EXPECT_EQ(send("GET", url("user")).body, R"({"message":"invalid token"})");
  world->cloud().setFailure("GET", "/v1/api/user", 0);
  EXPECT_EQ(send("GET", url("user")).body, R"({"message":"success"})");
  // The request that ended in 404 is recorded like the two that found a route.
  EXPECT_EQ(world->cloud().requests().size(), 3u);
}

TEST_F(CloudServer, DelayedRouteStillAnswers) {
  world->cloud().route("GET", "/v1/api/slow",
                       [](const devsim::HttpRequest&) { return devsim::HttpResponse::html("[]"); });
  world->cloud().setDelay("GET", "/v1/api/slow", 300);
  const Reply reply = send("GET", url("slow"));
  // The delay holds the answer back but leaves the handler's status and content type as they were.
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "text/html");
}

TEST_F(CloudServer, CertificateFromAnotherCaIsRefused) {
  world->cloud().route("GET", "/v1/api/user",
                       [](const devsim::HttpRequest&) { return devsim::HttpResponse::json("{}"); });
  const auto stranger = devsim::makeCertificates("stranger", {"127.0.0.1"}, {});
  const QString otherCa = dir.filePath("other-ca.pem");
  // Only the client's trusted CA is exchanged. The server keeps its certificate, so the handshake
  // must fail, and with no HTTP answer the status stays 0.
  devsim::writePem(otherCa.toStdString(), stranger.caPem);
  auto values = platform::Config::get();
  values.cloudCaFile = otherCa.toStdString();
  platform::Config::set(values);
  const Reply reply = send("GET", url("user"));
  EXPECT_EQ(reply.error, QNetworkReply::SslHandshakeFailedError);
  EXPECT_EQ(reply.status, 0);
}
