#include "url_forwarding.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "platform/testing/wait.h"

namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

TEST(UrlForwarding, WithNoAppRunningNothingTakesTheUrl) {
  EXPECT_FALSE(UrlForwarding::handOver(QUrl("porchlight://wechat/oauth?code=1")));
}

// The app started again, as the desktop does for a porchlight:// link, while this process runs
// as the first instance (same data folder, so the same meeting point).
TEST(UrlForwarding, ASecondStartHandsItsUrlToTheRunningAppAndEnds) {
  std::vector<QUrl> opened;
  UrlForwarding forwarding([&](const QUrl& url) { opened.push_back(url); });
  struct Case {
    QStringList arguments;
    QUrl expected;
  };
  const Case cases[] = {
      {{"porchlight://wechat/oauth?code=0a1b&state=x%20y"},
       QUrl::fromEncoded("porchlight://wechat/oauth?code=0a1b&state=x%20y")},
      {{"porchlight://fb/authorize#access_token=Zz9_-"},
       QUrl::fromEncoded("porchlight://fb/authorize#access_token=Zz9_-")},
      {{}, QUrl()},  // started from the menu: the running app comes to the front
  };
  for (const auto& c : cases) {
    opened.clear();
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(PORCHLIGHT_PROGRAM, c.arguments);
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000))
        << "the second start keeps running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    quietFor(200);  // a second copy would follow on the same local socket well within this
    ASSERT_EQ(opened.size(), 1u) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(opened[0], c.expected) << opened[0].toString().toStdString();
  }
}

}  // namespace
