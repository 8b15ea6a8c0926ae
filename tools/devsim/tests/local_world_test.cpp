#include "local_world.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include "platform/config.h"
#include "platform/testing/wait.h"
#include "platform/tls_trust.h"

namespace {

// The app binds the port on every address, as it would on a phone.
bool canListenOn(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Test programs run side by side, a world each: on one shared port a configured device's
// reply went to whichever program had bound it first.
TEST(LocalWorld, EachWorldHearsItsConfiguredDevicesOnAPortOfItsOwn) {
  const uint16_t fixed = platform::ConfigValues{}.configReplyPort;
  devsim::LocalWorld first;
  const uint16_t firstPort = first->options().configReplyPort;
  devsim::LocalWorld second;
  const uint16_t secondPort = second->options().configReplyPort;
  EXPECT_NE(firstPort, fixed);
  EXPECT_NE(secondPort, fixed);
  EXPECT_NE(firstPort, secondPort);
  EXPECT_EQ(platform::Config::get().configReplyPort, secondPort);
  EXPECT_TRUE(canListenOn(secondPort));
}

// Test programs start a world per case on free ports, and one client stays for the program,
// keeping a connection per host and port with the CA it first met there.
TEST(LocalWorld, ALaterWorldOnAPortAnEarlierOneHadIsTrustedByTheSameClient) {
  QNetworkAccessManager client;
  const auto fetch = [&](const std::string& url) {
    QNetworkRequest request{QUrl(QString::fromStdString(url))};
    request.setSslConfiguration(platform::sslConfigurationFor(request.url()));
    std::unique_ptr<QNetworkReply> reply(client.get(request));
    EXPECT_TRUE(platform::testing::waitUntil([&] { return reply->isFinished(); }));
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  };
  uint16_t port = 0;
  {
    devsim::LocalWorld earlier;
    port = earlier->options().cloudPort;
    EXPECT_EQ(fetch(earlier->cloudBaseUrl() + "nothing/here"), 404);
  }
  QTemporaryDir dir;
  devsim::World::Options options;
  options.caFile = dir.filePath("ca.pem").toStdString();
  options.cloudPort = port;
  devsim::World later(options);
  later.start();
  later.applyToConfig();
  EXPECT_EQ(fetch(later.cloudBaseUrl() + "nothing/here"), 404);
}

}  // namespace
