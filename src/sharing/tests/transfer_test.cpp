// The live-view hand-over: opened through the live screen's entry with the friends the device
// is shared with, as the live screen opens it, against the simulated cloud and push service.
#include "cloud_push_tokens.h"
#include "live/live_net_view_model.h"
#include "live/transfer_entry.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/user_defaults.h"
#include "push_server.h"
#include "sharing/share_s_friend_table_view_cell.h"
#include "sharing/transfer_screen_entry.h"
#include "sharing/transfer_view_controller.h"
#include "sharing_stage.h"
#include "shell/user_bind_push_info.h"
#include "shell/web_socket_push_service.h"
#include "ui_foundation/my_alert_view.h"
#include "ui_foundation/tips_alert_view.h"

namespace sharing {
namespace {

using testing::t;
using testing::waitUntil;

constexpr const char* kTransfer = "/v1/api/device/app/transfer";

// The pushes a phone's push channel hands on.
class Pushes : public PushServiceDelegate {
 public:
  // Keeps just the remote kind's token, as text; bindPushClientAs waits for it to become
  // non-empty.
  void didUpdatePushToken(PushKind kind, const QByteArray& token) override {
    if (kind == PushKind::Remote) remoteToken = PushService::tokenText(token);
  }
  void didReceivePush(PushKind, const QVariantMap& payload) override { seen.push_back(payload); }
  QString remoteToken;
  std::vector<QVariantMap> seen;
};

// Puts the transfer screen behind the live screen's entry and records what comes out of it: finish
// calls in `finished`, pushes in `pushes`. The doorbell is the simulated device on the local
// network, looked up in the registry.
class Transfer : public testing::SharingStage {
 protected:
  void SetUp() override {
    // The base set-up comes first because it fills the registry that the doorbell is looked up in.
    SharingStage::SetUp();
    live::TransferEntry::install(std::make_shared<TransferScreenEntry>());
    doorbell = devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(
        QString::fromStdString(world->options().lanDeviceUid));
  }
  void TearDown() override {
    // Lets go of the screen and the push channel while the window and the simulated cloud are
    // still there, and uninstalls the entry so that no later test finds it.
    screen.reset();
    live::TransferEntry::install(nullptr);
    pushService.reset();
    SharingStage::TearDown();
  }

  // As the live screen does: the device's friends, then the hand-over screen on its stack,
  // whose finish returns to the root when the hand-over went through.
  void open() {
    // Called for its side effect: `nav` has to exist before the finish block below takes a weak
    // pointer to it.
    stack();
    // Empty until the reply comes, which tells "no answer yet" from an answer with no friends.
    std::optional<std::vector<devices::FriInfoModel>> friends;
    live::LiveNetViewModel::getShareDeviceInfoWithDeviceUid(
        doorbell->uuid, [&](const std::vector<devices::FriInfoModel>& list) { friends = list; });
    ASSERT_TRUE(waitUntil([&] { return friends.has_value(); }));
    live::TransferEntry::Request request;
    request.devModel = doorbell;
    request.dataSource = *friends;
    // The stack holds the screen and the screen holds this block, so a strong pointer to the stack
    // here would close a cycle and keep all of them alive.
    request.transferFinishBlock = [this, weak = std::weak_ptr(nav)](bool done) {
      finished.push_back(done);
      if (auto n = weak.lock(); n && done) n->popToRootViewController(true);
    };
    auto made = live::TransferEntry::instance()->makeTransferViewController(std::move(request));
    screen = std::dynamic_pointer_cast<TransferViewController>(made);
    ASSERT_TRUE(screen);
    push(screen);
  }
  // Gives -1 for a name not in the list. Names are looked up because the order of the list is the
  // cloud's business.
  int rowOf(const QString& userName) const {
    for (size_t i = 0; i < screen->dataSource().size(); ++i)
      if (screen->dataSource()[i].friUserName == userName) return int(i);
    return -1;
  }
  ShareSFriendTableViewCell* row(int r) {
    return static_cast<ShareSFriendTableViewCell*>(screen->friTableView()->cellForRow({0, r}));
  }
  // A push channel of its own, with its remote token bound to `username`.
  void bindPushClientAs(const std::string& username) {
    platform::UserDefaults::standard().remove(WebSocketPushService::kRemoteTokenKey);
    pushService = std::make_unique<WebSocketPushService>(
        QUrl(QString::fromStdString(world->pushUrl())), std::make_shared<MainQueueClock>());
    pushService->setDelegate(pushes);
    pushService->start();
    // Needs both the connection and the token: the token is written to the defaults just below,
    // for the bind to upload.
    ASSERT_TRUE(
        waitUntil([&] { return pushService->connected() && !pushes->remoteToken.isEmpty(); }));
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(UserBindPushInfo::kRemoteTokenKey, pushes->remoteToken);
    defaults.setInteger(account::kIsLoginTypeKey, int64_t(account::LoginKind::Account));
    // The token is bound for whoever is signed in, so the method signs in as `username`, binds,
    // waits for the upload and then signs the demo user back in.
    signIn(user(username));
    // Uploads are compared with the count taken just before the bind, so an earlier upload can't
    // end the wait too soon.
    const size_t before = world->pushTokens().uploads().size();
    UserBindPushInfo::bindRemotePush();
    ASSERT_TRUE(waitUntil([&] { return world->pushTokens().uploads().size() > before; }));
    defaults.remove(account::kIsLoginTypeKey);
    signIn(demo);
  }
  // Clicks at the transfer button's place in the window, where whatever lies on top takes it.
  void pressTransfer() { platform::testing::window_mouse::click(screen->transferButton()); }

  devices::DeviceModelPtr doorbell;
  std::shared_ptr<TransferViewController> screen;
  std::vector<bool> finished;
  std::shared_ptr<Pushes> pushes = std::make_shared<Pushes>();
  std::unique_ptr<WebSocketPushService> pushService;
};

// Follows a hand-over that succeeds from choice to finish: one friend chosen at a time, one
// request with the right fields, the tip, the push on the friend's channel, then the return to the
// root.
TEST_F(Transfer, TheChosenFriendGetsTheLiveViewAndThePush) {
  bindPushClientAs(devsim::CloudShares::kAnna);
  open();
  ASSERT_GE(rowOf("friend"), 0);
  ASSERT_GE(rowOf("anna"), 0);
  // The first choice is made by row and the second by button, so both ways in are covered and the
  // second has to undo the first.
  tap(screen->friTableView(), {0, rowOf("friend")});
  QTest::mouseClick(row(rowOf("anna"))->selectBtn(), Qt::LeftButton);
  EXPECT_FALSE(screen->dataSource()[size_t(rowOf("friend"))].isSelected);
  EXPECT_FALSE(row(rowOf("friend"))->selectBtn()->isSelected()) << "A's row redrawn unticked";
  // Choosing the chosen friend again keeps them chosen, by row and by button.
  tap(screen->friTableView(), {0, rowOf("anna")});
  QTest::mouseClick(row(rowOf("anna"))->selectBtn(), Qt::LeftButton);
  EXPECT_TRUE(row(rowOf("anna"))->selectBtn()->isSelected());
  EXPECT_EQ(screen->selectedIndexPath(), (ui::IndexPath{0, rowOf("anna")}));

  pressTransfer();
  ASSERT_TRUE(waitUntil([&] { return seen("POST", kTransfer) == 1; }));
  const QJsonObject sent = body(last("POST", kTransfer));
  EXPECT_EQ(sent.size(), 3);
  EXPECT_EQ(sent["duid"].toString(), doorbell->uuid);
  // The id must travel as a JSON number; a string holding the same digits would fail here.
  EXPECT_TRUE(sent["suid"].isDouble());
  EXPECT_EQ(sent["suid"].toInteger(), user(devsim::CloudShares::kAnna).id);
  // With -1 as the default, a missing status can't pass for the expected 0.
  EXPECT_EQ(sent["status"].toInteger(-1), 0);

  ASSERT_TRUE(waitUntil([&] { return screen->shownTips() == t("TransferViewLanguage4"); }));
  EXPECT_FALSE(screen->indicatorView()->isAnimating());
  ASSERT_TRUE(waitUntil([&] { return !pushes->seen.empty(); }));
  const QVariantMap push = pushes->seen.back();
  EXPECT_EQ(push["type"].toInt(), 100);
  EXPECT_EQ(push["uid"].toString(), doorbell->uuid);
  const QString relayToken =
      QString::fromStdString(world->devices().find(world->options().lanDeviceUid)->token());
  // The relay token is the part of `other` before its first comma.
  EXPECT_EQ(push["other"].toString().section(',', 0, 0), relayToken);
  EXPECT_EQ(push["aps"].toMap()["name"].toString(), doorbell->name);
  // What the friend is offered says who hands over which device.
  const QString offer = push["aps"].toMap()["message"].toString();
  EXPECT_TRUE(offer.contains(QString::fromStdString(demo.username))) << offer.toStdString();
  EXPECT_TRUE(offer.contains(doorbell->name)) << offer.toStdString();

  // Once the tip hides, the live screen hears of it and goes back to its root.
  ASSERT_TRUE(waitUntil([&] { return finished == std::vector<bool>{true}; }));
  ASSERT_TRUE(waitUntil([&] { return stack().viewControllers().size() == 1; }));
}

// Walks through the guards of clickTransferButton in their order: no friend chosen, no token, then
// a user id that can't be read. The count at the end shows that none of them let a request out.
TEST_F(Transfer, NothingIsSentWithoutAFriendATokenOrAWholeUserId) {
  open();
  pressTransfer();
  // The second press comes while the notice is up, and must lead to the same notice, not to the
  // alert.
  pressTransfer();
  EXPECT_EQ(screen->shownTips(), t("TransferViewLanguage3"));
  ASSERT_TRUE(screen->noticeView()->isShow());
  EXPECT_EQ(screen->noticeView()->tipsLabel()->text(), t("TransferViewLanguage3"));
  EXPECT_FALSE(screen->myAlertView()->isShowing());

  // The notice lets the next click through to the friend under it, and goes by itself.
  ASSERT_TRUE(screen->noticeView()->isVisible());
  platform::testing::window_mouse::click(row(rowOf("friend")));
  EXPECT_EQ(screen->selectedIndexPath(), (ui::IndexPath{0, rowOf("friend")}));
  EXPECT_TRUE(screen->noticeView()->isShow()) << "still up when the click went through";
  ASSERT_TRUE(waitUntil([&] { return !screen->noticeView()->isShow(); }));

  // QString() is null, which is what the screen tests for. It returns before the spinner starts,
  // so nothing is left that would need a reply to stop it.
  account::UserLoginModel::shareManager().setToken(QString());
  screen->clickTransferButton();
  EXPECT_FALSE(screen->indicatorView()->isAnimating()) << "no spinner left turning for ever";
  signIn(demo);

  // Writes straight into the screen's own list, so the friend chosen above stays chosen while the
  // id changes under the choice.
  auto& friends = const_cast<std::vector<devices::FriInfoModel>&>(screen->dataSource());
  // "12ab" and "4294967301x" begin with digits, so a lenient reader would take 12 or 4294967301
  // from them. "0" passes the digit pattern and fails the check for a positive number. The empty
  // string, "-5" and " 7" fail the pattern itself.
  for (const QString bad : {"12ab", "", "-5", "0", " 7", "4294967301x"}) {
    friends[size_t(rowOf("friend"))].friUID = bad;
    screen->clickTransferButton();
    EXPECT_EQ(screen->shownTips(), t("TransferViewLanguage5") + "\n" +
                                       t("TransferViewLanguage8").replace("%@", "friend"))
        << bad.toStdString();
    EXPECT_FALSE(screen->indicatorView()->isAnimating());
  }
  // Lets queued work run first, so that a request merely waiting its turn would be counted below.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(seen("POST", kTransfer), 0);
  EXPECT_TRUE(finished.empty());
}

// Runs one screen through a row of bad replies. Each must stop the spinner, show its own tip if it
// has one, report false to the live screen once the tip is dismissed, and leave the screen ready
// for the next press.
TEST_F(Transfer, RefusalsAndFailuresTipAndTellTheLiveScreenNo) {
  open();
  tap(screen->friTableView(), {0, rowOf("pal")});
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString tip;  // empty: no tip, no finish
  };
  // The screen's own failures have a heading line and a reason below it. A message that came from
  // the cloud, as in "foreign word", is expected bare.
  const auto failed = [](const QString& reason) {
    return t("TransferViewLanguage5") + "\n" + reason;
  };
  // The order matters, because what one case sets on the cloud stays in force until a later case
  // changes it.
  const Case cases[] = {
      {"friend offline: nobody bound their push", [] {},
       failed(t("TransferViewLanguage7").replace("%@", "pal"))},
      {"dropped", [&] { world->cloud().setDropped("POST", kTransfer, true); },
       failed(t("CloudErrorNoAnswer"))},
      {"foreign word",
       [&] {
         // Lifts the drop set by the case before, which would otherwise keep this reply from
         // arriving.
         world->cloud().setDropped("POST", kTransfer, false);
         world->cloud().setFailure("POST", kTransfer, 200, R"({"message":"Sharing upper limit"})");
       },
       "Sharing upper limit"},
      {"no word", [&] { world->cloud().setFailure("POST", kTransfer, 200, R"({"code":3})"); },
       failed(t("CloudErrorBadReply"))},
      {"not JSON", [&] { world->cloud().setFailure("POST", kTransfer, 200, "<html>busy</html>"); },
       failed(t("CloudErrorBadReply"))},
      {"wrong type",
       [&] {
         // The body says success but is served as text/html, and such a reply is expected to show
         // nothing.
         world->cloud().setFailure("POST", kTransfer, 200, R"({"message":"success"})", "text/html");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    // Starts from an empty list, so that the comparison with {false} below means exactly one
    // finish call in this case.
    finished.clear();
    const int before = seen("POST", kTransfer);
    pressTransfer();
    // Holds right after the press, since the screen turns busy before it sends the request.
    EXPECT_TRUE(screen->indicatorView()->isAnimating());
    // While it spins, the indicator takes the touches: a second press sends nothing.
    pressTransfer();
    ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
    // (The request client itself sends a POST again over a connection closed under it.)
    if (std::string(c.what) != "dropped") {
      EXPECT_EQ(seen("POST", kTransfer), before + 1);
    }
    if (c.tip.isEmpty()) {
      // With no tip to wait for, the queue is drained to give an unwanted alert its chance to
      // appear.
      ASSERT_TRUE(platform::testing::drainMainQueue());
      EXPECT_FALSE(screen->myAlertView()->isShowing());
      continue;
    }
    ASSERT_TRUE(waitUntil(
        [&] { return screen->shownTips() == c.tip && screen->myAlertView()->isShowing(); }));
    // The finish block runs from the alert's completion, so nothing is reported until the alert is
    // tapped.
    screen->myAlertView()->clickTap();
    ASSERT_TRUE(waitUntil([&] { return finished == std::vector<bool>{false}; }));
    // The alert has to be gone before the next case, whose press is a click in the window that an
    // alert on top would take.
    ASSERT_TRUE(waitUntil([&] { return !screen->myAlertView()->isShowing(); }));
    EXPECT_EQ(stack().topViewController(), screen.get()) << "the screen stays";
  }
}

// Leaves the screen while its request is under way. The delay makes sure the reply comes after the
// pop.
TEST_F(Transfer, AReplyAfterLeavingStillTipsButFinishesNothing) {
  world->cloud().setDelay("POST", kTransfer, 300);
  open();
  tap(screen->friTableView(), {0, rowOf("friend")});
  screen->clickTransferButton();
  // Taken as a plain pointer while the screen is still there. The alert outlives the screen, whose
  // destructor only asks for it to be deleted once hidden.
  MyAlertView* alert = screen->myAlertView();
  stack().popViewController(false);
  const std::weak_ptr<TransferViewController> gone = screen;
  // With the stack's and the fixture's pointers both gone, the pending reply is what keeps the
  // screen alive.
  screen.reset();
  ASSERT_TRUE(waitUntil([&] { return alert->isShowing(); })) << "the tip shows over the window";
  // Once the reply has been handled nothing holds the screen any more, though its alert is still
  // showing.
  ASSERT_TRUE(waitUntil([&] { return gone.expired(); }));
  // The completion finds its weak pointer expired and calls no finish block.
  alert->clickTap();
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(finished.empty());
}

}  // namespace
}  // namespace sharing
