/*
 * These tests check where a notification goes, using a fake presenter that records banners and
 * icon badges instead of showing them. In the foreground a local notification goes straight to the
 * delegate and a remote one leaves no banner or badge. In the background both become banners, and
 * a click on one raises the window and then hands its data to the delegate. Delegate calls and
 * window raises land in one shared list, so the tests can compare their order as well as their
 * content.
 */
#include "platform/user_notifications.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <climits>

#include "platform/app_lifecycle.h"

using platform::FakeUserNotifications;
using platform::LocalNotification;
using platform::UserNotificationsDelegate;

namespace user_notifications_test {

// Each event is stored as its source and one field of its data, such as "local call" or "remote
// 200", so that a whole sequence compares as a list of strings.
struct Recorder : UserNotificationsDelegate {
  void didReceiveLocalNotification(const LocalNotification& n) override {
    events.push_back("local " + n.userInfo.value("action").toString());
  }
  void didOpenRemoteNotification(const QVariantMap& payload) override {
    events.push_back("remote " + payload.value("type").toString());
  }
  std::vector<QString> events;
};

struct Fixture {
  Fixture() {
    notifications.setDelegate(recorder);
    notifications.setRaiseWindow([this] { recorder->events.push_back("raise"); });
  }
  // Declared before the notifications, so it exists when the constructor hands it over and
  // outlives them when the fixture is destroyed.
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  FakeUserNotifications notifications;
};

const LocalNotification kRing{"Front door", "call Comming", "ring.caf", {{"action", "call"}}};

QVariantMap json(const char* text) { return QJsonDocument::fromJson(text).toVariant().toMap(); }

TEST(UserNotifications, LocalOnesGoToTheDelegateInTheForegroundAndAreShownInTheBackground) {
  Fixture f;
  // Handle 0 means that no banner was made: the delegate got the notification instead.
  EXPECT_EQ(f.notifications.presentLocalNotificationNow(kRing), 0u);
  EXPECT_TRUE(f.notifications.banners().empty());
  EXPECT_EQ(f.recorder->events, std::vector<QString>{"local call"});

  f.recorder->events.clear();
  f.notifications.setInForeground(false);
  const auto handle = f.notifications.presentLocalNotificationNow(kRing);
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(f.notifications.banners().size(), 1u);
  EXPECT_EQ(f.notifications.banners()[0].title, "Front door");
  EXPECT_EQ(f.notifications.banners()[0].body, "call Comming");
  EXPECT_EQ(f.notifications.banners()[0].soundName, "ring.caf");
  EXPECT_TRUE(f.recorder->events.empty());

  // A click raises the window first, then hands the user info back, once.
  f.notifications.click(handle);
  // The first click used the banner up, so the second adds neither a raise nor a delivery.
  f.notifications.click(handle);
  EXPECT_EQ(f.recorder->events, (std::vector<QString>{"raise", "local call"}));
}

TEST(UserNotifications, WithdrawnOrClosedOnesAreNotHandedBackOnAClick) {
  Fixture f;
  f.notifications.setInForeground(false);
  const auto withdrawn = f.notifications.presentLocalNotificationNow(kRing);
  // The same content presented twice gives two handles. Withdrawing one must leave the other, so
  // banners are told apart by handle and not by what they say.
  const auto closed = f.notifications.presentLocalNotificationNow(kRing);
  f.notifications.cancelLocalNotification(withdrawn);
  ASSERT_EQ(f.notifications.banners().size(), 1u);
  EXPECT_EQ(f.notifications.banners()[0].handle, closed);
  f.notifications.close(closed);
  f.notifications.click(withdrawn);
  f.notifications.click(closed);
  EXPECT_TRUE(f.recorder->events.empty());
}

TEST(UserNotifications, ARemotePushInTheBackgroundGetsABanner) {
  struct Case {
    const char* payload;
    bool shown;
    const char* title;
    const char* body;
  };
  // The title is "name" when that is a string: 7 gives an empty title. The body is "alert" unless
  // it is missing or empty, then "message": the friend request beats "x", while the empty alert
  // yields "Update". Without an "aps" object there is nothing to show.
  const Case cases[] = {
      {R"({"type":0,"aps":{"name":"Porch","message":"Motion"}})", true, "Porch", "Motion"},
      {R"({"type":200,"aps":{"alert":"Ann asks to be friends","message":"x"}})", true, "",
       "Ann asks to be friends"},
      {R"({"type":20,"aps":{"name":"Tip","alert":"","message":"Update"}})", true, "Tip", "Update"},
      {R"({"type":0,"aps":{"name":7,"message":"Motion"}})", true, "", "Motion"},
      {R"({"type":0,"aps":"Porch"})", false, "", ""},
      {R"({"type":0})", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    // A new fixture for each payload, so banners and events start out empty.
    Fixture f;
    f.notifications.showRemoteNotification(json(c.payload));
    EXPECT_TRUE(f.notifications.banners().empty()) << "shown in the foreground";

    f.notifications.setInForeground(false);
    f.notifications.showRemoteNotification(json(c.payload));
    ASSERT_EQ(f.notifications.banners().size(), c.shown ? 1u : 0u);
    if (!c.shown) continue;
    EXPECT_EQ(f.notifications.banners()[0].title, c.title);
    EXPECT_EQ(f.notifications.banners()[0].body, c.body);
    f.notifications.click(f.notifications.banners()[0].handle);
    // The expected type goes through the same JSON conversion as the delivered payload, so both
    // sides turn the number into text alike.
    EXPECT_EQ(f.recorder->events,
              (std::vector<QString>{"raise", "remote " + json(c.payload)["type"].toString()}));
  }
}

TEST(UserNotifications, ARemotePushInTheBackgroundPutsItsBadgeNumberOnTheIcon) {
  struct Case {
    const char* payload;
    // A list and not a number, because {0} and {} differ: the first clears the icon's badge, the
    // second leaves the icon untouched.
    std::vector<int> badges;  // what the icon was given, foreground first
  };
  // Numbers are clamped to 0…INT_MAX: -4 gives 0 and 1.0e12 gives 2147483647. The string "5" does
  // not count as a number and is ignored.
  const Case cases[] = {
      {R"({"type":0,"aps":{"name":"Porch","message":"Motion","badge":3}})", {3}},
      {R"({"type":0,"aps":{"badge":2}})", {2}},  // the number alone, with no banner
      {R"({"type":0,"aps":{"badge":0}})", {0}},
      {R"({"type":0,"aps":{"badge":-4}})", {0}},
      {R"({"type":0,"aps":{"badge":1.0e12}})", {INT_MAX}},
      {R"({"type":0,"aps":{"badge":"5"}})", {}},
      {R"({"type":0,"aps":{"name":"Porch","message":"Motion"}})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    Fixture f;
    f.notifications.showRemoteNotification(json(c.payload));
    EXPECT_TRUE(f.notifications.badges().empty()) << "set in the foreground";
    f.notifications.setInForeground(false);
    f.notifications.showRemoteNotification(json(c.payload));
    EXPECT_EQ(f.notifications.badges(), c.badges);
    // With no badge ever given, the icon's number reads 0.
    EXPECT_EQ(f.notifications.applicationIconBadgeNumber(), c.badges.empty() ? 0 : c.badges[0]);
  }
}

TEST(UserNotifications, FollowingTheAppsLifeCycleTheyShowOnlyWhileItIsInTheBackground) {
  auto& lifecycle = platform::AppLifecycle::shared();
  // The life cycle object is shared by the whole process, so the test sets its state first. The
  // notifications must take over this present state when they start to follow, not just later
  // changes.
  lifecycle.setWindowShown(false);
  Fixture f;
  f.notifications.followAppLifecycle();
  EXPECT_FALSE(f.notifications.inForeground()) << "started in the background";
  EXPECT_NE(f.notifications.presentLocalNotificationNow(kRing), 0u);
  lifecycle.setWindowShown(true);
  EXPECT_EQ(f.notifications.presentLocalNotificationNow(kRing), 0u);
  f.notifications.showRemoteNotification(json(R"({"aps":{"name":"Porch","message":"Motion"}})"));
  // A locked screen counts as background even though the window is still shown, so "Gate" gets a
  // banner where "Porch", sent in the foreground, got none.
  lifecycle.setScreenLocked(true);
  f.notifications.showRemoteNotification(json(R"({"aps":{"name":"Gate","message":"Motion"}})"));
  lifecycle.setScreenLocked(false);
  std::vector<QString> titles;
  for (const auto& banner : f.notifications.banners()) titles.push_back(banner.title);
  EXPECT_EQ(titles, (std::vector<QString>{"Front door", "Gate"}));
  // The one delivery comes from the local notification presented while the window was shown. The
  // banners were not clicked and so add nothing.
  EXPECT_EQ(f.recorder->events, std::vector<QString>{"local call"});
}

}  // namespace user_notifications_test
