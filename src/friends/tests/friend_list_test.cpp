/*
 * Drives the friend list screen against a simulated cloud and checks the rows it shows, the
 * requests it sends and when its refresh ends. A test arranges users, delays or bad replies in the
 * cloud, shows the list, calls the screen's handlers directly and then compares. Work finishes
 * asynchronously, so the tests take a count of the logged requests before an action and wait for
 * that count, or for the end of the refresh, before they look at the rows.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <atomic>

#include "account/tests/cloud_fixture.h"
#include "friends/friend_manager_view_controller.h"
#include "friends_stage.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/style.h"
#include "ui_foundation/my_alert_view.h"

namespace friends {
namespace {

using devsim::CloudFriends;
using platform::testing::waitUntil;

// The list exists only after showList; the other helpers that read it dereference it without a
// check, so showList comes first in each test.
class FriendList : public testing::FriendsStage {
 protected:
  void showList() {
    list = std::make_shared<FriendManagerViewController>();
    show(list);
    waitForRefresh();
  }
  void waitForRefresh() {
    // A fatal assertion leaves only this helper: after a timeout the test is marked failed but its
    // next lines still run.
    ASSERT_TRUE(waitUntil([&] { return !list->isRefreshing(); }));
  }
  // The rows as "name:kind", kind r(eceived), s(ent) or f(riend).
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const auto& row : list->dataSource()) {
      // The numeric value of the kind picks the letter, 0 for r, 1 for s and 2 for f, so
      // reordering the kinds would change what the expected rows mean.
      const char kind = "rsf"[int(kindOf(row))];
      out.push_back(row.friUserName.toStdString() + ":" + kind);
    }
    return out;
  }
  // Gives the first row of that name, or -1 when there is none; callers check for -1 before using
  // the result as a row.
  int index(const std::string& name) {
    const auto& rows = list->dataSource();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].friUserName.toStdString() == name) return int(i);
    return -1;
  }
  // The GETs of the received list serve as the count of refresh rounds: a higher number than
  // before an action means that the action started a refresh.
  int listRounds() { return seen("GET", CloudFriends::kReceivedRoute); }

  std::shared_ptr<FriendManagerViewController> list;
};

TEST_F(FriendList, MergesReceivedSentFriendsWhateverOrderTheRepliesCome) {
  const std::array<const char*, 3> routes{CloudFriends::kReceivedRoute, CloudFriends::kSentRoute,
                                          CloudFriends::kFriendsRoute};
  // Must start in ascending order: next_permutation stops after the last ordering, so from 0, 150,
  // 300 the loop covers all six, ending with 300, 150, 0.
  std::array<int, 3> delays{0, 150, 300};
  showList();
  do {
    SCOPED_TRACE(::testing::Message() << delays[0] << "," << delays[1] << "," << delays[2]);
    for (size_t i = 0; i < 3; ++i) world->cloud().setDelay("GET", routes[i], delays[i]);
    list->beginRefreshing();
    waitForRefresh();
    // The rows stay grouped by list even when the friends reply comes first, as with the delays
    // 300, 150, 0.
    EXPECT_EQ(rows(), (std::vector<std::string>{"pal:r", "neighbour:s", "friend:f"}));
  } while (std::next_permutation(delays.begin(), delays.end()));
}

TEST_F(FriendList, ARequestRowSaysWhetherItWasSentOrReceived) {
  showList();
  ASSERT_EQ(rows(), (std::vector<std::string>{"pal:r", "neighbour:s", "friend:f"}));
  // Indexed by row: the received request, the sent request, then the friend, whose null string
  // means that the label must be hidden.
  const QString said[] = {platform::Strings::get("FriendManagerViewLanguage21"),
                          platform::Strings::get("FriendManagerViewLanguage20"), QString()};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto* cell =
        dynamic_cast<FriendManagerTableViewCell*>(list->friTableView()->cellForRow({0, row}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->statusLabel()->text(), said[row]);
    // isVisibleTo asks whether the label would show if its cell did, so the result does not depend
    // on the windows above the cell.
    EXPECT_EQ(cell->statusLabel()->isVisibleTo(cell), !said[row].isEmpty());
    // Guards against a label squeezed to less than the height its text needs.
    EXPECT_GE(cell->statusLabel()->height(), cell->statusLabel()->sizeThatFits({}).height());
  }
  // Were both texts the same, the loop above could not notice sent and received being swapped.
  EXPECT_NE(said[0], said[1]);
}

TEST_F(FriendList, KeepsEveryRowAndItsListsOrder) {
  cloudFriends().clear();
  const auto a = addUser("ann"), b = addUser("bob"), c = addUser("cid");
  const int64_t demo = user("demo").id;
  cloudFriends().request(a.id, demo);
  cloudFriends().request(demo, b.id);
  cloudFriends().befriend(demo, c.id);
  // Ann now has both an open request and a friendship. Both rows must stay, so rows are not merged
  // by user; the friendship is also stored with the demo user second, unlike cid's.
  cloudFriends().befriend(a.id, demo);
  // Holds back the list that belongs on top, so the expected order cannot come from the order of
  // arrival.
  world->cloud().setDelay("GET", CloudFriends::kReceivedRoute, 200);
  showList();
  EXPECT_EQ(rows(), (std::vector<std::string>{"ann:r", "bob:s", "cid:f", "ann:f"}));
}

TEST_F(FriendList, AFailingListAddsNothingAndTheRefreshStillEnds) {
  const std::array<const char*, 3> routes{CloudFriends::kReceivedRoute, CloudFriends::kSentRoute,
                                          CloudFriends::kFriendsRoute};
  const std::vector<std::string> all{"pal:r", "neighbour:s", "friend:f"};
  enum Failure { Dropped, Json, OtherMime, NotArray, BadElements };
  showList();
  // Named with a trailing underscore because the body still needs the fixture's list.
  for (size_t list_ = 0; list_ < 3; ++list_) {
    for (Failure failure : {Dropped, Json, OtherMime, NotArray, BadElements}) {
      SCOPED_TRACE(::testing::Message() << routes[list_] << " failure " << failure);
      auto& cloud = world->cloud();
      cloud.setDropped("GET", routes[list_], failure == Dropped);
      if (failure == Json) cloud.setFailure("GET", routes[list_], 200, R"({"message":"busy"})");
      if (failure == OtherMime)
        cloud.setFailure("GET", routes[list_], 200, R"([{"friendname":"x","id":1}])", "text/plain");
      // Set in each round, so the shape is back to Normal for the failures that are made by other
      // means.
      cloudFriends().setListShape(routes[list_], failure == NotArray ? devsim::ListShape::NotArray
                                                 : failure == BadElements
                                                     ? devsim::ListShape::BadElements
                                                     : devsim::ListShape::Normal);
      list->beginRefreshing();
      waitForRefresh();
      auto expected = all;
      // The lists give one row each, so a failed list 1 leaves pal:r and friend:f. With
      // BadElements the good row survives and only the bad elements are skipped, so nothing is
      // taken out.
      if (failure != BadElements) expected.erase(expected.begin() + long(list_));
      EXPECT_EQ(rows(), expected);
      // Undo all three settings, or the next list would be tested with this one still failing.
      cloud.setDropped("GET", routes[list_], false);
      cloud.setFailure("GET", routes[list_], 0);
      cloudFriends().setListShape(routes[list_], devsim::ListShape::Normal);
    }
  }
}

TEST_F(FriendList, WithoutATokenNothingIsSentAndTheRefreshEnds) {
  // Has to happen before the list is shown, since showing it is what starts the first refresh.
  account::UserLoginModel::shareManager().setToken(QString());
  showList();
  EXPECT_TRUE(list->dataSource().empty());
  EXPECT_FALSE(list->isRefreshing());
  EXPECT_EQ(listRounds(), 0);
}

TEST_F(FriendList, ARowWithBothFlagsIsAFriendAndGoesByTheFriendPath) {
  const QJsonObject both{{"friendname", "both"},
                         {"id", qint64(CloudFriends::kFirstFriendshipId)},
                         {"suid", "77"},
                         {"isReqAdd", true}};
  // Replaces the friends reply with this one record. It goes out as text/html, a type the list is
  // read under, whereas text/plain makes a list count as failed.
  world->cloud().setFailure(
      "GET", CloudFriends::kFriendsRoute, 200,
      "[" + QJsonDocument(both).toJson(QJsonDocument::Compact).toStdString() + "]", "text/html");
  showList();
  EXPECT_EQ(rows(), (std::vector<std::string>{"pal:r", "neighbour:s", "both:f"}));
  list->clickEidtButton();
  list->didClickDeleteButtonWithIndex(2);
  // The id is 2^32 + 1, which would turn into 1 if it were cut to 32 bits. The path is the one for
  // friends, although isReqAdd is set.
  ASSERT_TRUE(waitUntil([&] { return seen("DELETE", "/v1/api/device/share/friend/4294967297"); }));
}

TEST_F(FriendList, ARowWithoutIdsIsNotActedOn) {
  // The record has a name but neither id nor suid, so there is nothing to build an accept, refuse
  // or delete request from.
  world->cloud().setFailure("GET", CloudFriends::kReceivedRoute, 200, R"([{"friendname":"ghost"}])",
                            "text/html");
  showList();
  ASSERT_EQ(index("ghost"), 0);
  list->didClickAddButtonWithIndex(0);
  list->clickAgreeButton();
  list->clickEidtButton();
  list->didClickDeleteButtonWithIndex(0);
  // Nothing is expected to be sent, so there is no request to wait for; the client has to settle
  // first or a late one would be missed.
  ASSERT_TRUE(account::testing::clientSettled());
  for (const auto& r : world->cloud().requests()) EXPECT_EQ(r.method, "GET") << r.path;
}

TEST_F(FriendList, EditModeDeletesEachKindAndSurvivesRefreshes) {
  showList();
  list->clickEidtButton();
  ASSERT_TRUE(list->isEditMode());
  // The request ids are 2^31 + 6 and 2^31 + 5, just past a signed 32-bit integer, and the
  // friendship id is past 32 bits altogether. Each kind has its own path.
  const std::vector<std::pair<std::string, std::string>> deletes{
      {"friend", "/v1/api/device/share/friend/4294967297"},
      {"neighbour", "/v1/api/add/share/friend/2147483654"},
      {"pal", "/v1/api/add/friend/2147483653/friend"}};
  for (const auto& [name, path] : deletes) {
    SCOPED_TRACE(name);
    // Taken before the tap, so that the refresh which follows the delete is told apart from
    // earlier ones.
    const int rounds = listRounds();
    ASSERT_GE(index(name), 0);
    list->didClickDeleteButtonWithIndex(index(name));
    // Waiting for the DELETE alone would be too early: the row disappears only with the refresh
    // that the reply sets off.
    ASSERT_TRUE(waitUntil([&] { return seen("DELETE", path) == 1 && listRounds() > rounds; }));
    waitForRefresh();
    EXPECT_EQ(index(name), -1);
    EXPECT_TRUE(list->isEditMode());
  }
  EXPECT_TRUE(cloudFriends().requests().empty());
  EXPECT_TRUE(cloudFriends().friendships().empty());
}

// accept, refuse and delete of the pal's request (id 2^31 + 5) against each kind of reply.
TEST_F(FriendList, ChangesRefreshOnlyOnSuccess) {
  enum Reply { Success, OtherWord, Html, TransportError };
  enum Change { Accept, Refuse, Delete };
  const std::string refusePath = "/v1/api/add/friend/2147483653/friend";
  // Atomic because the sink may be called on another thread than the one that polls it.
  std::atomic<bool> failureLogged{false};
  platform::setLogSink([&](const std::string& line) {
    if (line.starts_with("delete: ") || line.starts_with("添加好友失败!")) failureLogged = true;
  });
  showList();
  const int64_t pal = user("pal").id, demo = user("demo").id;
  // After a success the pal asks again under the same record id.
  for (Change change : {Accept, Refuse, Delete}) {
    for (Reply reply : {Success, OtherWord, Html, TransportError}) {
      SCOPED_TRACE(::testing::Message() << "change " << change << " reply " << reply);
      const std::string method = change == Accept ? "POST" : "DELETE";
      // The route is the key under which the cloud's replies are set; the path below is the
      // concrete address, with the record id, that is looked up in the request log.
      const std::string route =
          change == Accept ? CloudFriends::kFriendsRoute : CloudFriends::kRefuseRoute;
      const std::string path = change == Accept ? CloudFriends::kFriendsRoute : refusePath;
      auto& cloud = world->cloud();
      // OtherWord is well-formed JSON without the word success, and Html has that word under the
      // wrong type. Neither may count as a success, although both come with status 200.
      if (reply == OtherWord) {
        cloud.setFailure(method, route, 200, R"({"message":"no"})");
      } else if (reply == Html) {
        cloud.setFailure(method, route, 200, R"({"message":"success"})", "text/html");
      }
      cloud.setDropped(method, route, reply == TransportError);

      const int before = seen(method, path);
      const int rounds = listRounds();
      failureLogged = false;
      // Looked up anew in each round, because the row's position depends on what earlier rounds
      // left in the list.
      const int palRow = index("pal");
      ASSERT_GE(palRow, 0);
      if (change == Delete) {
        list->clickEidtButton();
        list->didClickDeleteButtonWithIndex(palRow);
      } else {
        // The tap sends nothing yet; it opens the alert and the button chosen there decides
        // between accept and refuse.
        list->didClickAddButtonWithIndex(palRow);
        EXPECT_TRUE(list->myAlertView()->isShowing());
        EXPECT_EQ(list->myAlertView()->tipsLabel()->text(),
                  platform::Strings::get("FriendManagerViewLanguage15").replace("%@", "pal"));
        change == Accept ? list->clickAgreeButton() : list->clickRefuseButton();
      }
      ASSERT_TRUE(waitUntil([&] { return seen(method, path) >= before + 1; }));
      // A dropped connection may be tried once more; the reply's log line comes after that.
      if (reply == TransportError) {
        ASSERT_TRUE(waitUntil([&] { return failureLogged.load(); }));
      }
      ASSERT_TRUE(account::testing::clientSettled());
      if (reply == Success) {
        ASSERT_TRUE(waitUntil([&] { return listRounds() > rounds; }));
      }
      waitForRefresh();
      // Checked after the client has settled, so for the three failing replies it proves that no
      // refresh was started.
      EXPECT_EQ(listRounds() > rounds, reply == Success);
      if (change == Accept) {
        const auto body =
            QJsonDocument::fromJson(QByteArray::fromStdString(last(method, path).body));
        // The signed-in user goes in uid and the one who asked in suid, both as strings, while
        // status is a number.
        EXPECT_EQ(body.object(), (QJsonObject{{"uid", QString::number(demo)},
                                              {"suid", QString::number(pal)},
                                              {"status", 0}}));
        // A line break and four spaces before the key show that the body is sent indented, which
        // the comparison of parsed objects cannot see.
        EXPECT_NE(last(method, path).body.find("\n    \"status\""), std::string::npos);
      }
      // The click toggles, so edit mode is left here for the next Delete round to switch it on
      // again.
      if (list->isEditMode()) list->clickEidtButton();
      cloud.setFailure(method, route, 0);
      cloud.setDropped(method, route, false);
      if (reply == Success) {
        // After an accept pal must be there as a friend; after a refuse or delete this must be
        // false. The index test comes first so that -1 is never used as a row.
        EXPECT_EQ(index("pal") >= 0 &&
                      kindOf(list->dataSource()[size_t(index("pal"))]) == FriendKind::Friend,
                  change == Accept);
        cloudFriends().clear();
        // The id has to stay the same because refusePath is fixed for the whole test.
        cloudFriends().add({CloudFriends::kFirstRequestId, pal, demo});
        list->beginRefreshing();
        waitForRefresh();
      }
    }
  }
  platform::setLogSink({});
}

TEST_F(FriendList, AcceptAndRefuseAreAlertButtonsThatFitTheirHalfOfTheAlert) {
  showList();
  MyAlertView* alert = list->myAlertView();
  alert->showWithTips(platform::Strings::get("FriendManagerViewLanguage15").replace("%@", "pal"));
  for (QWidget* view : {alert->leftCustomView(), alert->rightCustomView()}) {
    auto* button = qobject_cast<ui::Button*>(view);
    ASSERT_TRUE(button);
    SCOPED_TRACE(button->title().toStdString());
    EXPECT_EQ(button->font().pixelSize(), 17);
    EXPECT_EQ(button->titleColor(), ui::Style::accent()) << "the app's colour of a working button";
    // A button narrower than its size hint would cut its title.
    EXPECT_LE(button->sizeHint().width(), button->width());
    EXPECT_LE(button->sizeHint().height(), button->height());
  }
  alert->hide();
}

TEST_F(FriendList, AChangeDuringARefreshShowsAfterIt) {
  showList();
  const auto carol = addUser("carol");
  // Keeps the round open for 400 ms, long enough for the new request and the notice to arrive in
  // the middle of it.
  world->cloud().setDelay("GET", CloudFriends::kFriendsRoute, 400);
  const int rounds = listRounds();
  list->beginRefreshing();
  ASSERT_TRUE(waitUntil([&] { return listRounds() > rounds; }));
  cloudFriends().request(carol.id, user("demo").id);
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::wasBeRequireAddFriend);
  // Both conditions are needed: the round under way can end without carol, and her row alone does
  // not show that refreshing is over.
  ASSERT_TRUE(waitUntil([&] { return index("carol") >= 0 && !list->isRefreshing(); }));
  EXPECT_EQ(rows(), (std::vector<std::string>{"pal:r", "carol:r", "neighbour:s", "friend:f"}));
}

}  // namespace
}  // namespace friends
