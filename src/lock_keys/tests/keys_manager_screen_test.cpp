// The key list screen against the simulated lock over a real relay session, opened as the
// device settings open it: after their connect.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTest>

#include "cloud_devices.h"
#include "cloud_events.h"
#include "devices/device_model.h"
#include "link/connect_sever_manager.h"
#include "local_world.h"
#include "lock_key_store.h"
#include "lock_keys/add_key_view.h"
#include "lock_keys/key_battery_view.h"
#include "lock_keys/key_names.h"
#include "lock_keys/key_rename_view_controller.h"
#include "lock_keys/keys_manager_controller.h"
#include "lock_keys/lock_package.h"
#include "lock_keys/open_keys_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/testing/strings.h"
#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "relay_server.h"

namespace lock_keys {
namespace {

using platform::testing::waitUntil;
namespace mouse = platform::testing::window_mouse;
// SetUp connects to this uid and sentFrames() filters the relay's log by it, so a case on another
// lock builds its own device and sees none of that lock's frames in sentFrames().
constexpr const char* kUid = devsim::LockKeyStore::kSeededLock;

devsim::World& world() {
  // Made on first use and never deleted, so one world serves the whole run and what a case changes
  // in it lasts until something sets it back.
  static auto* local = new devsim::LocalWorld;
  return **local;
}

using platform::testing::t;

// The neighbour's lock the demo user shares, with key users of its own: 1, 3 and 16, as the
// seeded lock has. It answers for the whole run, as the world's own lock does.
void keepSideGateAnswering() {
  // The static's initialiser runs once, so further calls install nothing again; the store stays
  // alive because the device it is installed on does too.
  static const auto* store = [] {
    auto* made = new devsim::LockKeyStore(
        devsim::CloudDevices::kSharedLock, [](const std::string&) {},
        [](std::vector<uint8_t> payload) {
          // Answers the store gives later than the request leave through this callback, addressed
          // to the shared lock's own uid so that they reach the session opened to it.
          world().relay().sendMessage(devsim::CloudDevices::kSharedLock, 125, std::move(payload));
        });
    made->seed();
    made->install(*world().devices().find(devsim::CloudDevices::kSharedLock));
    return made;
  }();
  (void)store;
}

// Each case starts with a seeded lock, no stored names and an open session, and ends with the
// session closed. The screen, its stack and its window belong to the fixture, so a case can drop
// them itself. An ASSERT inside a helper such as open() ends that helper only, not the case that
// called it.
class KeysManagerScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // The defaults and the world are shared between cases, so names, users and switches go back to
    // their start before the session opens.
    forgetNames();
    world().lockKeys().seed();
    world().lockKeys().setSwitches({});
    device_ = std::make_shared<devices::DeviceModel>();
    device_->uuid = kUid;
    device_->deviceAccessToken = QString::fromStdString(world().devices().find(kUid)->token());
    connectToLock();
    // sentBefore_ is still 0 here, so this counts the relay's whole log for the lock, earlier
    // cases included; sentFrames() skips that many from now on.
    sentBefore_ = sentFrames().size();
  }

  // No names from another case, kept per lock or shared as earlier versions kept them.
  static void forgetNames() {
    auto& defaults = platform::UserDefaults::standard();
    for (const char* lock : {kUid, devsim::CloudDevices::kSharedLock})
      defaults.remove(KeyNames::lockNamesKey(lock));
    // Names in the shared layout have one entry per user ID and no lock in the key, so the whole
    // range from 1 up to and including LockMaxUserID is cleared.
    for (uint16_t id = 1; id <= LockMaxUserID; ++id) defaults.remove(KeyNames::storedNameKey(id));
  }

  // A session to the device's lock, as the device settings open one before the key list.
  void connectToLock() {
    auto link = devlink::ConnectSeverManager::shareManager();
    // A return of 0 only means the attempt has begun; the session is up later, and until then a
    // send is refused, hence the wait that follows.
    ASSERT_EQ(link->connectSeverWithDevUid(kUid, device_->deviceAccessToken.toStdString(), false),
              0);
    ASSERT_TRUE(waitUntil([&] { return link->isconnected(); }));
  }

  void TearDown() override {
    // The screen goes now, not in the next test's loop, where it would close that test's new
    // session to the same lock.
    window_.reset();
    nav_.reset();
    // The fixture's own pointer would keep the screen alive after its stack has gone, so it has to
    // be let go as well.
    screen_.reset();
    // Work the screen has already queued runs here, while this case is still on, and not in the
    // middle of the next one.
    ASSERT_TRUE(platform::testing::drainMainQueue());
    // The manager is shared by the whole run. Both ends are waited for, the relay's count of
    // connections and the manager's own flag, as one may change before the other.
    devlink::ConnectSeverManager::shareManager()->disConnectSeverWithSocketFd(0);
    ASSERT_TRUE(waitUntil([] { return world().relay().openConnections() == 0; }));
    ASSERT_TRUE(
        waitUntil([] { return !devlink::ConnectSeverManager::shareManager()->isconnected(); }));
  }

  // Opens the screen over a root one and waits for its first read to end.
  void open(bool waitForRead = true) {
    screen_ = std::make_shared<KeysManagerController>();
    screen_->setDevModel(device_);
    // Time-outs are caught, not started: each callback goes into timers_, so nothing ends by
    // itself and a case plays a time-out by calling timers_.back(). This is set before the push
    // because showing the screen starts the first read, which arms one.
    screen_->setTimerStart([this](int ms, std::function<void()> fire) {
      EXPECT_EQ(ms, KeysManagerController::kTimeOutMs);
      timers_.push_back(std::move(fire));
      return platform::TimerHandle();
    });
    // The plain controller at the root gives the key list something to go back to.
    nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(nav_);
    window_->show();
    nav_->pushViewController(screen_, false);
    // The refresh control can stop before the power answer is in, so a case that needs the battery
    // level waits for that separately.
    if (waitForRead) {
      ASSERT_TRUE(waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); }));
    }
  }

  // The lock messages this test sent, as hex.
  std::vector<std::string> sentFrames() const {
    std::vector<std::string> out;
    for (const auto& m : world().relay().received(kUid)) {
      // Other commands the relay may have logged for this lock are left out, so they cannot shift
      // the frame comparisons.
      if (m.cmd == CommandCodeLockPackage) {
        out.push_back(
            QByteArray(reinterpret_cast<const char*>(m.payload.data()), qsizetype(m.payload.size()))
                .toHex()
                .toUpper()
                .toStdString());
      }
    }
    // With 7 lock messages counted in SetUp and 12 in the log now, the last 5 are returned. The
    // min keeps the start inside the list should the log be shorter than the count.
    return {out.begin() + qsizetype(std::min(sentBefore_, out.size())), out.end()};
  }

  static std::string hex(const QByteArray& frame) { return frame.toHex().toUpper().toStdString(); }

  // The IDs keep the list's order, so comparing them catches a doubled or misplaced row as well as
  // a missing one.
  std::vector<uint16_t> rows() const {
    std::vector<uint16_t> out;
    for (const auto& m : screen_->dataSource()) out.push_back(m.userID);
    return out;
  }

  // Posts to the notification centre directly, with the event record as base64 JSON under "other".
  // The screen has handled it by the time this returns: the cases read rows() straight afterwards
  // without waiting.
  void push(const QString& uid, const char* eventType, const char* content,
            std::optional<int64_t> userId) {
    QJsonObject record{{"event_type", eventType}, {"content", content}};
    // Without a user the field is left out altogether, which is a different case from a user of 0.
    if (userId) record["user_id"] = qint64(*userId);
    const QVariantMap payload{
        {"type", 5},
        {"uid", uid},
        {"other", QString::fromLatin1(QJsonDocument(record).toJson().toBase64())}};
    platform::NotificationCenter::defaultCenter().post(
        platform::notifications::didReceiveRemoteNotification, nullptr, payload);
  }

  // open() hands this to the screen on each call, so a case can put in another lock's model and
  // open again.
  std::shared_ptr<devices::DeviceModel> device_;
  std::shared_ptr<KeysManagerController> screen_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::unique_ptr<ui::Window> window_;
  // In the order they were armed, so the last one belongs to the newest question.
  std::vector<std::function<void()>> timers_;
  size_t sentBefore_ = 0;
};

TEST_F(KeysManagerScreen, FirstReadAsksEachUserThenThePower) {
  open();
  // The battery view shows 100% until the lock tells, so 80 can only come from the lock's answer.
  // The power is asked last, so by then all five questions have been sent.
  ASSERT_TRUE(waitUntil([&] { return screen_->batteryView()->level() == 80; }));
  EXPECT_EQ(sentFrames(),
            (std::vector<std::string>{hex(getKeysList()), hex(getkeyUserRegisterWithUserID(1)),
                                      hex(getkeyUserRegisterWithUserID(3)),
                                      hex(getkeyUserRegisterWithUserID(16)),
                                      hex(getSystemTimeAndPowerInfo())}));
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 3, 16}));
  // Index 1 is user 3. The ID stands in the text padded to four digits, 0003, between two language
  // strings.
  EXPECT_EQ(screen_->dataSource()[1].keyType,
            t("KeyManagerViewLanguage15") + "0003-" + t("KeyManagerViewLanguage11"));
  // Every key has a section of its own with a single row, so the number of sections is the number
  // of keys.
  EXPECT_EQ(screen_->tableView()->numberOfSections(), 3);
  EXPECT_EQ(screen_->batteryView()->text(), t("KeyManagerViewLanguage5").replace("%@", "80%"));
}

TEST_F(KeysManagerScreen, HeaderBandAndRowsAsDrawn) {
  open();
  ASSERT_TRUE(waitUntil([&] { return screen_->batteryView()->level() == 80; }));
  const QColor green(106, 186, 143);
  EXPECT_EQ(screen_->title(), t("KeyManagerViewLanguage3"));
  EXPECT_EQ(screen_->captionLabel()->text(), t("KeyManagerViewLanguage4"));
  // If the lookup handed back the key itself, the line above would compare the key with the key
  // and pass; this one would not.
  EXPECT_NE(screen_->captionLabel()->text(), "KeyManagerViewLanguage4") << "a text of its own";
  EXPECT_EQ(screen_->headerView()->geometry(), QRect(0, 0, screen_->width(), 125));
  EXPECT_EQ(screen_->tableView()->y(), 125);
  // Grabbing draws the header with its children, so the checks see real pixels and not the colours
  // that were set. They index the picture with widget coordinates, which match at a device pixel
  // ratio of 1.
  const QImage header = screen_->headerView()->grab().toImage();
  EXPECT_EQ(header.pixelColor(header.width() / 2, 5), green);
  // The white fingerprint picture and the white caption show on the band.
  const auto hasWhite = [&](const QRect& area) {
    // Lightness is the mean of the largest and smallest channel: (186 + 106) / 2 = 146 for the
    // band's green. A value over 240 therefore comes from something near white drawn on it.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (header.pixelColor(x, y).lightness() > 240) return true;
    return false;
  };
  EXPECT_TRUE(hasWhite(QRect(20, 25, 40, 40))) << "the fingerprint";
  EXPECT_TRUE(hasWhite(screen_->captionLabel()->geometry())) << "the caption";
  // The counter-check: the same search over bare band must find nothing, or the two hits above
  // would prove little.
  EXPECT_FALSE(hasWhite(QRect(0, 0, 20, 125))) << "the band's margin";

  // Three users: one 50-point row each, 10 points above the first, a 2-point green line under
  // every row.
  ui::TableView* table = screen_->tableView();
  ASSERT_EQ(table->numberOfSections(), 3);
  // This picture hides the fixture's rows() until the end of the case.
  const QImage rows = table->viewport()->grab().toImage();
  for (int section = 0; section < 3; ++section) {
    // 50 points of row and 2 of line make a step of 52, so the three rows begin at 10, 62 and 114.
    const QRect row = table->rectForRow({section, 0});
    EXPECT_EQ(row, QRect(0, 10 + section * 52, table->width(), 50)) << section;
    for (int line : {row.bottom() + 1, row.bottom() + 2})
      EXPECT_EQ(rows.pixelColor(table->width() / 2, line), green) << section << " " << line;
    EXPECT_NE(rows.pixelColor(table->width() / 2, row.bottom() + 3), green) << section;
  }
  EXPECT_NE(rows.pixelColor(table->width() / 2, 5), green) << "the gap above the first row";
}

TEST_F(KeysManagerScreen, PasswordUserGetsARowAndAStoredName) {
  open();
  ASSERT_TRUE(screen_->addUserWithAuthAndPwdString(1, "123456"));
  ASSERT_TRUE(waitUntil([&] { return rows().size() == 4; }));
  // Written out and not built with the codec, so a codec mistake cannot stand on both sides. The
  // password's digits travel as the bytes 01 to 06, not as characters.
  EXPECT_EQ(sentFrames().back(), "EE01FFFFFFFF01000BCDFF0101020304050601EE");
  // The lock gives out the lowest free ID, 2 between 1 and 3, and the new row takes its place by
  // ID, not at the end.
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 2, 3, 16}));
  ASSERT_TRUE(screen_->modifyModel());
  // modifyModel() holds the key added last, the one an offered name would go to.
  EXPECT_EQ(screen_->modifyModel()->userID, 2);
  EXPECT_EQ(screen_->shownTips(), t("KeyManagerViewLanguage24"));

  KeyNames::store(kUid, screen_->modifyModel()->userID, "Alice");
  platform::UserDefaults::standard().reload();
  EXPECT_EQ(KeyNames::name(kUid, 2), "Alice");

  // The same password again is refused by the lock; a short one never leaves.
  const size_t sent = sentFrames().size();
  // The send itself succeeds; the refusal comes back as the lock's answer, so only the tips text
  // tells of it.
  ASSERT_TRUE(screen_->addUserWithAuthAndPwdString(1, "123456"));
  ASSERT_TRUE(waitUntil([&] { return screen_->shownTips() == t("KeyManagerViewLanguage30"); }));
  // Six characters, but one is not a digit: the call fails at once and sends nothing, which is why
  // the two calls together add one frame.
  EXPECT_FALSE(screen_->addUserWithAuthAndPwdString(1, "12*456"));
  EXPECT_EQ(sentFrames().size(), sent + 1);
  EXPECT_EQ(rows().size(), 4u);
}

TEST_F(KeysManagerScreen, KeyPushesOfThisLockOnlyOneRowPerUser) {
  open();
  push("PLLOCK00000000000002", "12", "00", 7);  // another lock
  push(kUid, "12", "00", std::nullopt);         // no user
  push(kUid, "12", "00", 153);                  // past the bitmap
  push(kUid, "0x12", "00", 7);                  // reads 0
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 3, 16}));

  push(kUid, "12", "01", 7);
  // The event type is read as a decimal number: "0012" is 12 like the push before it, while "0x12"
  // above stops at the x and gives 0.
  push(kUid, "0012", "01", 7);  // the same user again
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 3, 7, 16}));
  EXPECT_EQ(screen_->modifyModel()->userID, 7);

  // Enrolment at the lock reaches the screen by push; the list read after it keeps one row.
  const uint16_t enrolled = world().lockKeys().enrol();
  push(kUid, "12", "00", enrolled);
  // Begun by hand before the read, so that the wait below cannot find the control idle and pass
  // before the read is over.
  screen_->refreshControl()->beginRefreshing();
  screen_->getKeysList();
  ASSERT_TRUE(waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); }));
  // The lock's list replaces the screen's: 7, known from a push alone, goes, and the enrolled 2 is
  // there once although push and read both told of it.
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 2, 3, 16}));  // 7 was never at the lock
}

TEST_F(KeysManagerScreen, DeleteAsksTheLockAndReadsAgain) {
  open();
  screen_->deleteUserWithUserID(3);
  // The row goes as soon as the request is sent, before the lock has answered; a delete that gets
  // no answer puts it back, as AMuteLockGivesTheRowBack checks.
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 16}));
  ASSERT_TRUE(waitUntil([&] { return screen_->shownTips() == t("KeyManagerViewLanguage31"); }));
  ASSERT_TRUE(waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); }));
  const auto sent = sentFrames();
  const auto c1 = std::find(sent.begin(), sent.end(), "EE01FFFFFFFF010007C10003000000CC");
  ASSERT_NE(c1, sent.end());
  // Searched from the delete onwards, because the opening read has already sent the very same list
  // question.
  EXPECT_NE(std::find(c1, sent.end(), hex(getKeysList())), sent.end());
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 16}));
  EXPECT_EQ(world().lockKeys().users().count(3), 0u);
}

TEST_F(KeysManagerScreen, StrayAndDoubledAnswersKeepOneRowPerUser) {
  open();
  const auto answer = [](std::vector<uint8_t> data) {
    // Builds the frame with the app's codec and hands it to the receive callback directly, past
    // the relay, so it arrives at a moment the case chooses.
    const QByteArray frame = lockPackage(LockPackageTypeAnswer, data);
    return std::vector<uint8_t>(frame.begin(), frame.end());
  };
  // Details nobody asked for (an earlier read's, or a doubled answer) add no row.
  screen_->didRevData(answer({0xCF, 0, 0, 0, 40, 0x01, 1, 2, 3, 4, 5, 6}),
                      CommandCodeLockPackageReply);
  screen_->didRevData(answer({0xCF, 0, 0, 0, 3, 0x01, 1, 2, 3, 4, 5, 6}),
                      CommandCodeLockPackageReply);
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 3, 16}));

  // From here the lock gives each answer twice, so a read that moved on with every answer, asked
  // for or not, would go out of step.
  world().lockKeys().setSwitches({.doubled = true});
  screen_->refreshControl()->beginRefreshing();
  screen_->getKeysList();
  ASSERT_TRUE(waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); }));
  // Waits until no user is left to be asked about, so a late second answer has had its chance to
  // disturb the rows.
  ASSERT_TRUE(waitUntil([&] { return screen_->userIDList().empty(); }));
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 3, 16}));
}

TEST_F(KeysManagerScreen, ARefusedSendLeavesTheKeyAndSaysSo) {
  open();
  // The session is closed under the open screen, which then meets the failure in its own send.
  devlink::ConnectSeverManager::shareManager()->disConnectSeverWithSocketFd(0);
  ASSERT_TRUE(
      waitUntil([] { return !devlink::ConnectSeverManager::shareManager()->isconnected(); }));
  screen_->deleteUserWithUserID(3);
  // The row is taken out only after a successful send, so here it never leaves the list.
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 3, 16}));
  EXPECT_EQ(screen_->shownTips(), t("KeyManagerViewNoLink"));
  EXPECT_FALSE(screen_->addUserWithAuth(1));
}

TEST_F(KeysManagerScreen, AMuteLockGivesTheRowBack) {
  open();
  // The lock takes the delete, instruction C1, but never answers it, so nothing but the time-out
  // can end the wait.
  world().lockKeys().setSwitches({.silentCodes = {0xC1}});
  // The opening read has armed timers of its own, so the check is for exactly one more.
  const size_t armed = timers_.size();
  screen_->deleteUserWithUserID(3);
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 16}));
  ASSERT_EQ(timers_.size(), armed + 1);
  timers_.back()();
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 3, 16}));
  // The time-out shows the same text as a delete the lock answers with failure.
  EXPECT_EQ(screen_->shownTips(), t("KeyManagerViewLanguage32"));
}

TEST_F(KeysManagerScreen, AMuteListReadEndsAtTheTimeOut) {
  // Set before the screen opens, since opening it sends the list question at once.
  world().lockKeys().setSwitches({.silentCodes = {0xD1}});
  // open() must not wait for the end of the read here: with the lock silent and the timer caught,
  // the read ends only when the case fires the timer.
  open(false);
  ASSERT_TRUE(waitUntil([&] { return !sentFrames().empty(); }));
  EXPECT_TRUE(screen_->refreshControl()->isRefreshing());
  ASSERT_FALSE(timers_.empty());
  timers_.back()();
  EXPECT_FALSE(screen_->refreshControl()->isRefreshing());
  EXPECT_TRUE(screen_->dataSource().empty());
}

TEST_F(KeysManagerScreen, AnEmptyLockClearsTheListAndStillAsksThePower) {
  open();
  // The opening read ends with the power: the new power would answer that question too.
  ASSERT_TRUE(waitUntil([&] { return screen_->batteryView()->level() == 80; }));
  world().lockKeys().clear();
  // The level is the low seven bits of the byte: 0x94 is 148, and less the top bit's 128 that
  // leaves 20.
  world().lockKeys().setPower(0x94);  // 20 %
  screen_->refreshControl()->beginRefreshing();
  screen_->getKeysList();
  // With no users there are no details to ask for, so the power follows the list directly; once 20
  // shows, the emptied list has been handled and needs no wait of its own.
  ASSERT_TRUE(waitUntil([&] { return screen_->batteryView()->level() == 20; }));
  EXPECT_TRUE(screen_->dataSource().empty());
  EXPECT_FALSE(screen_->refreshControl()->isRefreshing());
  EXPECT_EQ(screen_->tableView()->numberOfSections(), 0);
}

TEST_F(KeysManagerScreen, OpenedFromSettingsAndLeftItClosesTheLocksSession) {
  // The stack is built here and not by open(), because openKeysManager() makes and pushes the
  // screen itself. Its timers therefore really run and do not land in timers_.
  nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window_ = std::make_unique<ui::Window>();
  window_->setRootViewController(nav_);
  window_->show();
  screen_ = openKeysManager(*nav_, device_);
  ASSERT_TRUE(waitUntil([&] { return screen_->batteryView()->level() == 80; }));
  // Shows that there is a session to close, so that the zero below is a change.
  ASSERT_GT(world().relay().openConnections(), 0);
  screen_->backToLastViewController();
  EXPECT_TRUE(waitUntil([] { return world().relay().openConnections() == 0; }));
}

TEST_F(KeysManagerScreen, DroppedWithItsStackItStillClosesTheSession) {
  open();
  // No back step is taken: letting go of the pointers destroys the screen, and that alone has to
  // close the session. It is checked here because TearDown disconnects in any case.
  window_.reset();
  nav_.reset();
  screen_.reset();
  EXPECT_TRUE(waitUntil([] { return world().relay().openConnections() == 0; }));
}

// Through the screen's own controls, as a user adds, names and deletes keys.
class KeysManagerByHand : public KeysManagerScreen {
 protected:
  void tap(QWidget* w) {
    // A button in a popup or on a screen still being pushed is not there at once. The widget must
    // not be null, and rowOf() gives null for a user without a row.
    ASSERT_TRUE(waitUntil([&] { return w->isVisible(); }));
    mouse::click(w);
  }
  // The rename screen on top of the key list, its push over (the list is out of sight).
  KeyRenameViewController* renameScreen() {
    KeyRenameViewController* rename = nullptr;
    // An ASSERT needs a function returning void, so this only records the failure; callers check
    // the pointer, which is null while another kind of screen is on top.
    EXPECT_TRUE(waitUntil([&] {
      rename = dynamic_cast<KeyRenameViewController*>(nav_->topViewController());
      return rename && rename->isVisible() && !screen_->isVisible();
    }));
    return rename;
  }
  void rename(const QString& name) {
    KeyRenameViewController* screen = renameScreen();
    ASSERT_TRUE(screen);
    screen->renameTF()->setFocus();
    // The present name is selected so that the typed one replaces it and is not added to it.
    screen->renameTF()->selectAll();
    QTest::keyClicks(screen->renameTF(), name);
    tap(screen->confirmButton());
    // Confirming goes back to the list, so the list on top again means that the rename is done.
    ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == screen_.get(); }));
  }
  ui::TableViewCell* rowOf(uint16_t userID) {
    const auto& data = screen_->dataSource();
    for (size_t i = 0; i < data.size(); ++i) {
      // The index in dataSource() serves as the section, as each key's section has just the one
      // row.
      if (data[i].userID == userID) return screen_->tableView()->cellForRow({int(i), 0});
    }
    return nullptr;
  }
};

TEST_F(KeysManagerByHand, APasswordUserAddedAndNamedKeepsItsNameUnderItsOwnID) {
  open();
  tap(screen_->addButton());
  AddKeyView* popup = screen_->addKeyView();
  tap(popup->typeButton(21));
  QTest::keyClicks(popup->passwordField(), "123456");
  tap(popup->rightButton());
  ASSERT_TRUE(waitUntil([&] { return rows().size() == 4; }));
  // The same bytes as the direct call with 1 and "123456" sends, so the popup passes both on
  // unchanged.
  EXPECT_EQ(sentFrames().back(), "EE01FFFFFFFF01000BCDFF0101020304050601EE");
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 2, 3, 16}));

  // The same view serves the second offer further down, so the pointer is kept for the whole case.
  AddKeyView* offer = screen_->alertTipsView();
  ASSERT_TRUE(waitUntil([&] { return offer->isShowing(); }));
  EXPECT_EQ(offer->tipsLabel()->text(), t("KeyManagerViewLanguage24"));
  tap(offer->rightButton());
  ASSERT_TRUE(renameScreen());
  // A key added while the rename screen is open does not take the name.
  push(kUid, "12", "01", 7);
  // modifyModel() has moved on to 7 while the rename screen is open for 2, so that screen has to
  // keep the ID it was opened with.
  EXPECT_EQ(screen_->modifyModel()->userID, 7);
  tap(offer->leftButton());  // its own offer, declined
  ASSERT_TRUE(waitUntil([&] { return !offer->isShowing(); }));
  rename("Alice");
  platform::UserDefaults::standard().reload();
  EXPECT_EQ(KeyNames::name(kUid, 2), "Alice");
  EXPECT_EQ(KeyNames::name(kUid, 7), std::nullopt);
  EXPECT_EQ(screen_->dataSource()[1].userName, "Alice");
}

TEST_F(KeysManagerByHand, ATappedRowIsRenamedUnderItsID) {
  open();
  tap(rowOf(16));
  rename("Garage");
  platform::UserDefaults::standard().reload();
  // The entry's key carries the ID as four hex digits, so 16 becomes 0010. Comparing the whole
  // dictionary also shows that no other key got a name.
  EXPECT_EQ(platform::UserDefaults::standard().dictionary(KeyNames::lockNamesKey(kUid)),
            (QVariantMap{{"username0010", "Garage"}}));
  EXPECT_EQ(screen_->dataSource()[2].userName, "Garage");
}

TEST_F(KeysManagerByHand, EnrolmentAtTheLockAddsOneRow) {
  devsim::LockKeySwitches switches;
  // With 0 the lock enrols a key by itself once asked, so the case does not call enrol().
  switches.enrolAfterMs = 0;
  world().lockKeys().setSwitches(switches);
  open();
  tap(screen_->addButton());
  // No kind is picked first, so this confirms the popup's starting choice, a request without a
  // password.
  tap(screen_->addKeyView()->rightButton());
  ASSERT_TRUE(waitUntil([&] { return world().lockKeys().users().size() == 4; }));
  EXPECT_EQ(sentFrames().back(), hex(addUserWithAuth(1)));
  // The lock's push, as the push service hands it over; the read after it keeps one row.
  push(kUid, "12", "00", 2);
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 2, 3, 16}));
  screen_->refreshControl()->beginRefreshing();
  screen_->getKeysList();
  ASSERT_TRUE(waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); }));
  EXPECT_EQ(rows(), (std::vector<uint16_t>{1, 2, 3, 16}));
}

TEST_F(KeysManagerByHand, DeleteByDragOrByMenuAsksTheLockAndReadsAgain) {
  open();
  ui::TableView* table = screen_->tableView();
  const std::pair<uint16_t, std::function<void(ui::TableViewCell*)>> cases[] = {
      {3,
       [&](ui::TableViewCell* cell) {
         QWindow* window = table->window()->windowHandle();
         // 25 is the middle of the 50-point row. Ten steps of 20 then take the press from 300 to
         // 100, a drag of 200 points to the left.
         QPoint at = cell->mapTo(table->window(), QPoint(300, 25));
         QTest::mousePress(window, Qt::LeftButton, {}, at);
         for (int i = 0; i < 10; ++i) {
           platform::testing::fingerPause(16);
           at.rx() -= 20;
           QTest::mouseMove(window, at);
         }
         QTest::mouseRelease(window, Qt::LeftButton, {}, at);
         ui::Button* del = table->findChild<ui::Button*>("rowAction");
         ASSERT_TRUE(del);
         EXPECT_EQ(del->title(), t("KeyManagerViewLanguage7"));
         EXPECT_EQ(del->backgroundColor(), QColor(193, 0, 96));
         tap(del);
       }},
      {16,
       [&](ui::TableViewCell* cell) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(30, 10),
                                 cell->mapToGlobal(QPoint(30, 10)));
         // sendEvent() returns only when the cell has handled the event, so the menu has to open
         // without blocking; a nested exec() would keep the case from getting to its entry.
         QCoreApplication::sendEvent(cell, &event);
         QMenu* menu = nullptr;
         ASSERT_TRUE(waitUntil([&] {
           menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
           return menu != nullptr;
         }));
         ASSERT_EQ(menu->actions().size(), 1);
         menu->actions()[0]->trigger();
         // trigger() runs the action without the menu taking part, so the menu stays open until it
         // is closed here.
         menu->close();
       }},
  };
  for (const auto& [id, remove] : cases) {
    const size_t before = sentFrames().size();
    // The cell is looked up anew each round, since the round before has removed a row and read the
    // list again.
    remove(rowOf(id));
    // The power read that ends the previous read may still go out first.
    ASSERT_TRUE(waitUntil([&] {
      const auto sent = sentFrames();
      // Only frames since this round began count, or the second round would be satisfied by the
      // first one's. The list is kept in a local because sentFrames() returns a new vector on each
      // call, and both iterators must come from the same one.
      return std::find(sent.begin() + qsizetype(before), sent.end(),
                       hex(deleteUserWithUserID(id))) != sent.end();
    }));
    ASSERT_TRUE(waitUntil([&] { return screen_->shownTips() == t("KeyManagerViewLanguage31"); }));
    EXPECT_TRUE(waitUntil([&] {
      const auto sent = sentFrames();
      return std::find(sent.begin() + qsizetype(before), sent.end(), hex(getKeysList())) !=
             sent.end();
    })) << "a new read";
    ASSERT_TRUE(waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); }));
    const auto now = rows();
    EXPECT_EQ(std::count(now.begin(), now.end(), id), 0);
    EXPECT_EQ(world().lockKeys().users().count(id), 0u);
  }
}

// A deleted key's name goes with it, deleted from the list or at the lock: a key enrolled later
// under its number starts without one.
TEST_F(KeysManagerByHand, AKeyEnrolledAfterADeleteDoesNotTakeTheDeletedKeysName) {
  ASSERT_EQ(world().lockKeys().enrol(), 2);  // so each enrolment below takes 3 again
  open();
  const QString fresh = t("KeyManagerViewLanguage10") + t("KeyManagerViewLanguage14") + "0003";
  // Looks the user up by ID, as its place depends on which others are listed. The text for a
  // missing row makes such a failure readable.
  const auto nameOf3 = [&] {
    for (const KeyModel& m : screen_->dataSource())
      if (m.userID == 3) return m.userName;
    return QString("<no row>");
  };
  const auto readAgain = [&] {
    screen_->refreshControl()->beginRefreshing();
    screen_->getKeysList();
    return waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); });
  };
  const struct {
    const char* road;
    std::function<void()> remove;
  } roads[] = {
      {"from the list",
       [&] {
         screen_->deleteUserWithUserID(3);
         ASSERT_TRUE(
             waitUntil([&] { return screen_->shownTips() == t("KeyManagerViewLanguage31"); }));
       }},
      {"at the lock",
       [&] {
         ASSERT_TRUE(world().lockKeys().removeUser(3));
         // Event 13 tells of a removed key as 12 does of a new one.
         push(kUid, "13", "00", 3);  // the lock's word of it
       }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    // The tips and the offer of the round before have gone: they take every touch while up.
    ASSERT_TRUE(waitUntil([&] { return window_->overlays().isEmpty(); }));
    tap(rowOf(3));
    rename("Back_gate_key");
    r.remove();
    // A read set off by the delete has to end before 3 is given out again; otherwise it could
    // already list the new key and never find 3 gone.
    ASSERT_TRUE(waitUntil([&] { return !screen_->refreshControl()->isRefreshing(); }));
    ASSERT_EQ(world().lockKeys().enrol(), 3);
    push(kUid, "12", "00", 3);  // the lock's word of the new key
    EXPECT_EQ(nameOf3(), fresh);
    AddKeyView* offer = screen_->alertTipsView();
    ASSERT_TRUE(waitUntil([&] { return offer->isShowing(); }));
    tap(offer->leftButton());  // no name for it yet
    ASSERT_TRUE(waitUntil([&] { return !offer->isShowing(); }));
    // The row made by the push is not enough: a full read builds the rows again and could bring
    // the old name back from the store.
    ASSERT_TRUE(readAgain());
    EXPECT_EQ(nameOf3(), fresh);
  }
}

// A key deleted at the lock while its screen was closed, its name kept under this lock or as
// every lock shared its names before they were kept per lock: the read on opening finds the user
// gone, a new key under its number starts without the old name, and the users still there keep
// theirs.
TEST_F(KeysManagerScreen, ANewKeyDoesNotTakeTheNameOfAKeyGoneWhileTheScreenWasClosed) {
  const struct {
    const char* where;
    std::function<void(uint16_t, const QString&)> keep;
  } kept[] = {
      {"for this lock", [](uint16_t id, const QString& name) { KeyNames::store(kUid, id, name); }},
      {"shared by all locks",
       [](uint16_t id, const QString& name) {
         // Writes the shared layout directly, one string per user ID with no lock in the key, as
         // KeyNames::store() keeps names under a lock.
         platform::UserDefaults::standard().setString(KeyNames::storedNameKey(id), name);
       }},
  };
  const QString fresh = t("KeyManagerViewLanguage10") + t("KeyManagerViewLanguage14") + "0003";
  auto link = devlink::ConnectSeverManager::shareManager();
  for (const auto& k : kept) {
    SCOPED_TRACE(k.where);
    forgetNames();
    world().lockKeys().seed();
    // The first round uses SetUp's session; leaving the screen at the end of a round closes it, so
    // the next has to connect again.
    if (!link->isconnected()) connectToLock();
    k.keep(1, "Front");
    k.keep(3, "Back_gate_key");
    ASSERT_EQ(world().lockKeys().enrol(), 2);  // so the new key below takes 3 again
    ASSERT_TRUE(world().lockKeys().removeUser(3));
    open();
    ASSERT_EQ(rows(), (std::vector<uint16_t>{1, 2, 16}));
    EXPECT_EQ(screen_->dataSource()[0].userName, "Front");
    ASSERT_EQ(world().lockKeys().enrol(), 3);
    push(kUid, "12", "00", 3);  // the lock's word of the new key
    ASSERT_EQ(rows(), (std::vector<uint16_t>{1, 2, 3, 16}));
    EXPECT_EQ(screen_->dataSource()[2].userName, fresh);
    platform::UserDefaults::standard().reload();
    EXPECT_EQ(KeyNames::name(kUid, 3), std::nullopt);
    // In the second round this name was stored in the shared layout only, and it is still found
    // when asked for under this lock.
    EXPECT_EQ(KeyNames::name(kUid, 1), "Front");
    screen_->clickBaseBackButton();
    ASSERT_TRUE(waitUntil([&] { return !link->isconnected(); }));
    ASSERT_TRUE(waitUntil([] { return world().relay().openConnections() == 0; }));
  }
}

// Key 1 of one lock and key 1 of another are two keys, each with its own name.
TEST_F(KeysManagerByHand, TwoLocksKeepTheirOwnNameForKeyOne) {
  keepSideGateAnswering();
  open();
  tap(rowOf(1));
  rename("Front");
  ASSERT_EQ(screen_->dataSource()[0].userName, "Front");
  // The one shared manager serves both locks, so the first session must be over at both ends
  // before the next is opened.
  screen_->clickBaseBackButton();
  auto link = devlink::ConnectSeverManager::shareManager();
  ASSERT_TRUE(waitUntil([&] { return !link->isconnected(); }));
  ASSERT_TRUE(waitUntil([] { return world().relay().openConnections() == 0; }));

  const char* side = devsim::CloudDevices::kSharedLock;
  // A new model, not the old one changed, since the first screen was given the old one and is
  // still held until open() replaces it.
  device_ = std::make_shared<devices::DeviceModel>();
  device_->uuid = side;
  device_->deviceAccessToken = QString::fromStdString(world().devices().find(side)->token());
  ASSERT_EQ(link->connectSeverWithDevUid(side, device_->deviceAccessToken.toStdString(), false), 0);
  ASSERT_TRUE(waitUntil([&] { return link->isconnected(); }));
  open();
  ASSERT_EQ(rows(), (std::vector<uint16_t>{1, 3, 16}));
  // The name a key without a stored one gets, with its ID in four digits; "Front" here would mean
  // that names are looked up by user ID alone.
  EXPECT_EQ(screen_->dataSource()[0].userName,
            t("KeyManagerViewLanguage10") + t("KeyManagerViewLanguage14") + "0001");
}

TEST(KeyBattery, LevelsPastAHundredShowAsAHundred) {
  KeyBatteryView view;
  view.resize(200, 15);  // the header's: a 15-point outline of the 60 by 30 picture
  view.show();           // lays it out
  // 200 wide, less a margin of 20 and the outline's 30, puts the outline at x = 150. Its 30 comes
  // from the picture's 60 by 30 drawn 15 high.
  ASSERT_EQ(view.batImageView()->geometry(), QRect(200 - 20 - 30, 0, 30, 15));
  EXPECT_DOUBLE_EQ(KeyBatteryView::inset(15, 30), 2.5);
  const qreal full = KeyBatteryView::batWidth(30, 15, 30);
  EXPECT_DOUBLE_EQ(full, 30 - 2.5 - 6.5);
  const auto text = [](const char* level) {
    return t("KeyManagerViewLanguage5").replace("%@", level);
  };
  EXPECT_EQ(view.text(), text("100%")) << "until the lock tells";
  EXPECT_EQ(view.batLabel()->text(), text("100%"));
  EXPECT_DOUBLE_EQ(view.fillWidth(), full);
  // full is 30 - 2.5 - 6.5 = 21, so level 80 gives a fill of 16.8 and a view 17 points wide after
  // rounding. 127, the most that seven bits can hold, must stop at full.
  const struct {
    int level;
    const char* shown;
    qreal fill;
  } cases[] = {{0, "0%", 0}, {80, "80%", full * 0.8}, {100, "100%", full}, {127, "100%", full}};
  for (const auto& c : cases) {
    view.setLevel(c.level);
    EXPECT_EQ(view.batLabel()->text(), text(c.shown)) << c.level;
    EXPECT_DOUBLE_EQ(view.fillWidth(), c.fill) << c.level;
    EXPECT_EQ(view.batBackView()->width(), qRound(c.fill)) << c.level;
  }
  // The fill sits inside the outline's frame; the text ends 5 points left of the outline.
  EXPECT_EQ(view.batBackView()->x(), view.batImageView()->x() + 3);
  // right() is the last pixel inside, so 1 is added to get the edge: 145, with the outline at 150.
  EXPECT_EQ(view.batLabel()->geometry().right() + 1, view.batImageView()->x() - 5);
}

TEST(KeyTips, AnswerByInstruction) {
  struct Case {
    uint8_t instruction, answer;
    const char* key;
  };
  // The text depends on both bytes: F2 gives 27 after C0, 30 after CD and none after C1. An empty
  // key means no text; {0xCD, 0x05} is such a case because CD's successful answer is the new
  // user's ID.
  const Case cases[] = {
      {0xC0, 0xF0, "KeyManagerViewLanguage26"},
      {0xCD, 0xF1, "KeyManagerViewLanguage26"},
      {0xC0, 0xF2, "KeyManagerViewLanguage27"},
      {0xCD, 0xF2, "KeyManagerViewLanguage30"},
      {0xCD, 0xF3, "KeyManagerViewLanguage28"},
      {0xC0, 0xF4, "KeyManagerViewLanguage29"},
      {0xC1, 0x00, "KeyManagerViewLanguage31"},
      {0xC1, 0x01, "KeyManagerViewLanguage32"},
      {0xC1, 0xF0, "KeyManagerViewLanguage32"},
      {0xC1, 0xF2, ""},
      {0xC0, 0x00, ""},
      {0xCD, 0x05, ""},
      {0xC0, 0x01, ""},
  };
  for (const auto& c : cases) {
    // Both bytes are cast to int for the message, as a stream would print a uint8_t as a
    // character.
    EXPECT_EQ(KeysManagerController::tipsKeyFor(c.instruction, c.answer), c.key)
        << int(c.instruction) << "/" << int(c.answer);
  }
}

}  // namespace
}  // namespace lock_keys
