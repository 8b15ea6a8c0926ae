/*
 * Runs the add-friend search screen against a simulated cloud and checks both ends: what the
 * requests carried and what the screen then shows. Helpers start a search and wait for its reply,
 * so a test can go straight on to the list. Where nothing should be sent, the test lets the client
 * settle before it compares request counts, as an early look could miss a late request.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <vector>

#include "account/my_http_manneger.h"
#include "account/tests/cloud_fixture.h"
#include "friends/friend_add_view_controller.h"
#include "friends/friend_manager_table_view_cell.h"
#include "friends_stage.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/testing/keyboard.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "ui_foundation/my_alert_view.h"

namespace friends {
namespace {

using devsim::CloudFriends;
using platform::testing::waitUntil;

// Builds the expected tip the way the screen does, with the name in place of "%@".
QString tip(const char* key, const QString& name) {
  return platform::Strings::get(key).replace("%@", name);
}

class FriendAdd : public testing::FriendsStage {
 protected:
  void showAdd(const QVariantMap& info = {}) {
    add = std::make_shared<FriendAddViewController>();
    // The user is handed over before the screen is shown, so the search it causes starts as the
    // screen comes up.
    if (!info.isEmpty()) add->searchFriendWithFriendInfo(info);
    show(add);
  }
  int searches() { return seen("GET", CloudFriends::kSearchRoute); }
  std::string searchedName() {
    const auto query = last("GET", CloudFriends::kSearchRoute).query;
    // The marker tells a query without a name from one whose name is empty, which the blanks test
    // needs.
    return query.count("name") ? query.at("name") : "<none>";
  }
  // Counts from before the click and waits for both the request and the end of refreshing; the
  // request alone would let a test read the old list.
  void search(const QString& text) {
    const int before = searches();
    add->searchTF()->setText(text);
    add->clickSearchButton();
    ASSERT_TRUE(
        waitUntil([&] { return searches() == before + 1 && !add->header()->isRefreshing(); }));
  }
  int rowOf(const QString& name) {
    for (size_t i = 0; i < add->dataSource().size(); ++i)
      if (add->dataSource()[i].friUserName == name) return int(i);
    // Callers check for -1 before using the row, since it is not a valid index.
    return -1;
  }
  // A hidden alert reads as empty, so the words of an earlier tip cannot pass for a new one.
  QString alertText() {
    auto* alert = add->myAlertView();
    return alert->isShowing() ? alert->tipsLabel()->text() : QString();
  }

  std::shared_ptr<FriendAddViewController> add;
};

TEST_F(FriendAdd, OnlyBlanksAreTakenOutAndTheRestReachesTheCloudIntact) {
  showAdd();
  const struct {
    QString typed;
    // Characters with a meaning in a query string must arrive as typed. Only the space is removed:
    // the tab stays, and two spaces still send a request, with an empty name, unlike the empty
    // field tested below.
    std::string sent;
  } cases[] = {{"a b&c#+%=", "ab&c#+%="}, {"  ", ""}, {"a\tb", "a\tb"}, {"渡 边", "渡边"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    search(c.typed);
    EXPECT_EQ(searchedName(), c.sent);
  }
  // An empty field searches nothing.
  const int before = searches();
  add->searchTF()->setText("");
  add->clickSearchButton();
  EXPECT_FALSE(add->header()->isRefreshing());
  ASSERT_TRUE(account::testing::clientSettled());
  EXPECT_EQ(searches(), before);
}

TEST_F(FriendAdd, KeyboardAloneSearchesAsksAndClosesTheTip) {
  showAdd();
  window->activateWindow();
  // Key presses and focus need an active window, so the test waits for that first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  const platform::testing::Keyboard keys(window.get());
  ASSERT_TRUE(keys.tabTo(add->searchTF()));
  QTest::keyClicks(add->searchTF(), "pal");
  const int before = searches();
  keys.press(Qt::Key_Return);  // Enter searches as the button does
  ASSERT_TRUE(
      waitUntil([&] { return searches() == before + 1 && !add->header()->isRefreshing(); }));
  EXPECT_EQ(searchedName(), "pal");
  ASSERT_EQ(add->dataSource().size(), 1u);
  auto* cell = dynamic_cast<FriendManagerTableViewCell*>(add->friTableView()->cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  // The search has to finish before this, because the row and its button exist only once the reply
  // has filled the list.
  ASSERT_TRUE(keys.tabTo(cell->editBtn())) << "the row's ask button";
  const int asked = seen("POST", CloudFriends::kSentRoute);
  keys.press(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return seen("POST", CloudFriends::kSentRoute) == asked + 1; }));
  ASSERT_TRUE(waitUntil([&] { return add->myAlertView()->isShowing(); }));
  keys.press(Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return !add->myAlertView()->isShowing(); }));
}

TEST_F(FriendAdd, SearchRepliesReplaceOrKeepTheList) {
  showAdd();
  search("pal");
  ASSERT_EQ(add->dataSource().size(), 1u);
  EXPECT_TRUE(add->tipsLabel()->isHidden());
  // A reply with status 200 but an error word leaves the earlier row in place.
  world->cloud().setFailure("GET", CloudFriends::kSearchRoute, 200, R"({"message":"busy"})");
  search("pal");
  EXPECT_EQ(add->dataSource().size(), 1u);
  // Status 0 takes the canned reply away, so the cloud answers itself; its empty result clears the
  // list and shows the hint.
  world->cloud().setFailure("GET", CloudFriends::kSearchRoute, 0);
  search("nobody-has-this");
  EXPECT_TRUE(add->dataSource().empty());
  EXPECT_FALSE(add->tipsLabel()->isHidden());
}

TEST_F(FriendAdd, EachRequestTipsItsOwnWordAndUser) {
  const auto ann = addUser("ann"), bob = addUser("bob");
  showAdd();
  search("o");  // bob, demo, neighbour
  const struct {
    QString name;
    const char* failure;  // a canned word instead of the cloud's
    QString expected;
  } cases[] = {
      {"bob", nullptr, tip("FriendManagerViewLanguage14", "bob")},
      {"bob", nullptr, tip("FriendManagerViewLanguage14", "bob")},              // "suid exist"
      {"neighbour", nullptr, tip("FriendManagerViewLanguage14", "neighbour")},  // demo asked before
      {"bob", R"({"message":"friend exist"})", tip("FriendManagerViewLanguage19", "bob")},
      {"bob", R"({"message":"no such user"})", QString()},
      {"demo", nullptr, tip("FriendManagerViewLanguage18", "demo")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // Each case starts with the alert hidden. The first two expect the same words, so a tip left
    // standing would let the second pass without a reply.
    add->myAlertView()->hide();
    ASSERT_TRUE(waitUntil([&] { return !add->myAlertView()->isShowing(); }));
    // Cases without a canned word pass status 0, which also removes the one set by the case
    // before.
    world->cloud().setFailure("POST", CloudFriends::kSentRoute, c.failure ? 200 : 0,
                              c.failure ? c.failure : "");
    const int before = seen("POST", CloudFriends::kSentRoute);
    ASSERT_GE(rowOf(c.name), 0);
    add->didClickAddButtonWithIndex(rowOf(c.name));
    // The signed-in user is refused on the spot: the tip is up right after the call, without a
    // wait, and no request goes out.
    if (c.name == "demo") {
      EXPECT_EQ(alertText(), c.expected);
      ASSERT_TRUE(account::testing::clientSettled());
      EXPECT_EQ(seen("POST", CloudFriends::kSentRoute), before);
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return seen("POST", CloudFriends::kSentRoute) == before + 1; }));
    if (c.expected.isEmpty()) {
      // No tip is expected here, so there is nothing to wait for but the client; only then does an
      // empty alert prove anything.
      ASSERT_TRUE(account::testing::clientSettled());
      EXPECT_EQ(alertText(), c.expected);
    } else {
      EXPECT_TRUE(waitUntil([&] { return alertText() == c.expected; }));
    }
  }
  // The demo case posts nothing, so the last request is still the one for bob, sent with the
  // signed-in user's id as uid.
  const auto body = QJsonDocument::fromJson(
      QByteArray::fromStdString(last("POST", CloudFriends::kSentRoute).body));
  EXPECT_EQ(body.object().value("suid").toString(), QString::number(bob.id));
  EXPECT_EQ(body.object().value("uid").toString(), QString::number(user("demo").id));
  (void)ann;
}

TEST_F(FriendAdd, TwoQuickRequestsEachTipTheirUser) {
  addUser("ann");
  addUser("anna");
  showAdd();
  search("ann");
  ASSERT_EQ(add->dataSource().size(), 2u);
  // Each tip as it goes up: the second may replace the first before a look at the screen.
  std::vector<QString> shown;
  // Declared after the vector, so it is destroyed first and the connection ends before the vector
  // it writes to is gone.
  QObject watch;
  QObject::connect(add->myAlertView(), &MyAlertView::tipsShown, &watch,
                   [&](const QString& tips) { shown.push_back(tips); });
  // The first reply comes last: each tip must still name its own user.
  world->cloud().setHeld("POST", CloudFriends::kSentRoute, true);
  add->didClickAddButtonWithIndex(rowOf("ann"));
  // The first request must reach the cloud while replies are held. Lifting the hold sooner could
  // let it be answered in order.
  ASSERT_TRUE(waitUntil([&] { return seen("POST", CloudFriends::kSentRoute) == 1; }));
  world->cloud().setHeld("POST", CloudFriends::kSentRoute, false);
  add->didClickAddButtonWithIndex(rowOf("anna"));
  ASSERT_TRUE(waitUntil([&] { return shown.size() == 1; }));
  world->cloud().sendHeld();
  // The reply for ann is released only after anna's tip is up, which fixes the order of the two
  // names below.
  ASSERT_TRUE(waitUntil([&] { return shown.size() == 2; }));
  EXPECT_EQ(shown, (std::vector<QString>{tip("FriendManagerViewLanguage14", "anna"),
                                         tip("FriendManagerViewLanguage14", "ann")}));
}

TEST_F(FriendAdd, ScannedTextsAndScannedUsers) {
  showAdd();
  auto scan = [&](const QString& text) {
    platform::NotificationCenter::defaultCenter().post(
        platform::notifications::scanQRCodeResult, nullptr,
        {{platform::notifications::scanQRCodeResultKey, text}});
  };
  // A code of JSON (user code or not) is the shell's; the photo road only logs.
  const int before = searches();
  scan(account::MyHttpManneger::base64EncoderWithString(R"({"1":1000,"2":{"a":"pal","i":3}})"));
  scan(account::MyHttpManneger::base64EncoderWithString(R"({"1":7})"));
  add->scanningResult(QString("pal"));
  // Handlers queued on the main thread run first, so a search they started would be under way when
  // the client is checked.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  ASSERT_TRUE(account::testing::clientSettled());
  EXPECT_EQ(searches(), before);
  // Plain text is searched as a name.
  scan("https://porchlight.test/?a=1&b=2");
  ASSERT_TRUE(
      waitUntil([&] { return searches() == before + 1 && !add->header()->isRefreshing(); }));
  EXPECT_EQ(searchedName(), "https://porchlight.test/?a=1&b=2");
  EXPECT_EQ(add->searchTF()->text(), "https://porchlight.test/?a=1&b=2");
}

TEST_F(FriendAdd, AScreenMadeWithAUserSearchesTheTextNameOnly) {
  const struct {
    QVariant a;
    bool searched;
  } cases[] = {{QString("pal"), true}, {42, false}, {QVariant(), false}};
  // The count is taken before each new screen is made, since a text name starts its search while
  // the screen loads. A number or an empty value starts none and leaves the search text empty.
  for (const auto& c : cases) {
    const int before = searches();
    showAdd({{"a", c.a}, {"i", 5}});
    if (c.searched) {
      EXPECT_TRUE(add->header()->isRefreshing());
      ASSERT_TRUE(
          waitUntil([&] { return searches() == before + 1 && !add->header()->isRefreshing(); }));
      EXPECT_EQ(searchedName(), "pal");
      EXPECT_EQ(add->dataSource().size(), 1u);
    } else {
      ASSERT_TRUE(account::testing::clientSettled());
      EXPECT_EQ(searches(), before);
      EXPECT_TRUE(add->searchText().isEmpty());
    }
  }
}

TEST_F(FriendAdd, ABeginWithoutATokenEndsAtOnce) {
  // The token is cleared before the screen exists, so the search its user would start finds none;
  // the refresh must not be left running.
  account::UserLoginModel::shareManager().setToken(QString());
  showAdd({{"a", QString("pal")}});
  EXPECT_FALSE(add->header()->isRefreshing());
  EXPECT_EQ(searches(), 0);
}

}  // namespace
}  // namespace friends
