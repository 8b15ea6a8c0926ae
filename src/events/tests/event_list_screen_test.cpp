/*
 * Drives the event list screen against a simulated cloud and doorbell, and checks its rows, day
 * groups, paging, clip play, reloads, sign-ins and failure texts. The fixture signs in the demo
 * user; a test then puts a list in a window, acts on it as a user would and waits for the load to
 * end before it looks at the model, the cells or the status view. Appearance transitions play the
 * part of switching tabs. The simulated world, session and device registry are shared, so failures
 * and rejections a test turns on are turned off again, and request counts are compared with a mark
 * taken earlier.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include "clip_maker.h"
#include "clip_server.h"
#include "cloud_events.h"
#include "events/alarm_log_manager_view_controller.h"
#include "events/clip_files.h"
#include "events/event_list1_view_controller.h"
#include "events/event_list_status_view.h"
#include "events/event_texts.h"
#include "events/local_video_model.h"
#include "events_world.h"
#include "https_server.h"
#include "link/connect_sever_manager.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/testing/system_zone.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/window.h"
#include "ui_foundation/circle_progress_view.h"

namespace events::testing {
namespace {

using platform::testing::SystemZone;
using platform::testing::waitUntil;

constexpr const char* kDoorbell = "PLLANDEV000000000001";

class EventListScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    signInDemoWithDevices();
    world_.clips().setSwitches(kDoorbell, {});
  }
  void TearDown() override {
    closeList();
    // Stored clips decide how a row's play button looks, so a clip left behind would show up in
    // the next test's rows.
    QDir(ClipFiles::folder()).removeRecursively();
  }

  // As leaving the list does: the download manager and the device link are handed back.
  void closeList() {
    // A list already hidden by hideList has had its disappearance, so only one still on screen is
    // sent away here. With no screen made yet the block is skipped.
    if (screen_ && screen_->appearance() == ui::ViewController::Appearance::Appeared) {
      screen_->beginAppearanceTransition(false, false);
      screen_->endAppearanceTransition();
    }
    // Downloads under way are finished with first; only then can the wait for the link to go down
    // be relied on to end.
    DownloadFileManager::shareManager()->drain();
    ASSERT_TRUE(
        waitUntil([] { return !devlink::ConnectSeverManager::shareManager()->isconnected(); }));
    // The window holds the screen through its navigation controller, so it goes first and screen_
    // drops the fixture's own hold last.
    window_.reset();
    screen_.reset();
  }

  // Compares pointers, not contents: an event object replaced by a reload is no longer found and
  // gives {-1, -1}. The second event of the third day gives {2, 1}.
  ui::IndexPath pathOf(const DeviceEventModelPtr& event) const {
    const auto& groups = screen_->model().dataSource();
    for (size_t s = 0; s < groups.size(); ++s)
      for (size_t r = 0; r < groups[s].eventLists.size(); ++r)
        if (groups[s].eventLists[r] == event) return {int(s), int(r)};
    return {-1, -1};
  }

  // A new list shown on its own, as it is made.
  void showNewList() {
    // Closing the former list first lets a test call this repeatedly, for instance once for each
    // time zone.
    closeList();
    screen_ = std::make_shared<EventList1ViewController>();
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(std::make_shared<ui::NavigationController>(screen_));
    window_->show();
  }

  // A list shown on its own, with its first page in.
  void openList() {
    showNewList();
    // Both conditions are needed, since a load that failed also stops refreshing. For an account
    // without events, or while the cloud fails, this would time out; such tests use showNewList
    // and wait for themselves.
    ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing() && !screen_->model().isEmpty(); }));
  }

  std::vector<QString> days() const {
    std::vector<QString> out;
    for (const auto& group : screen_->model().dataSource()) out.push_back(group.time_Day);
    return out;
  }

  // As the tab bar does when the list's tab is left and chosen again.
  void hideList() {
    screen_->beginAppearanceTransition(false, false);
    screen_->endAppearanceTransition();
  }
  void showList() {
    screen_->beginAppearanceTransition(true, false);
    screen_->endAppearanceTransition();
  }
  // A running total for the shared world, so tests compare it with a value read earlier.
  size_t pagesAsked() const { return world_.cloudEvents().pagesAsked().size(); }
  // What the list says in place of its rows, or none.
  std::optional<QString> status() const {
    auto* view = screen_->statusView();
    // A view that was never made and one that is hidden both count as saying nothing, which the
    // optional keeps apart from an empty text.
    if (!view || view->isHidden()) return std::nullopt;
    return view->messageLabel()->text();
  }
  // Changes the session's token, id and name and does not itself refill the device registry,
  // unlike signInDemoWithDevices.
  static void signInAs(const devsim::CloudAccount& account) {
    auto& session = account::UserLoginModel::shareManager();
    session.setToken(QString::fromStdString(account.token));
    session.setUser_id(account.id);
    session.setUsername(QString::fromStdString(account.username));
  }

  // Gives the first match in the model's order, or null; callers assert on the result before using
  // it.
  DeviceEventModelPtr find(const QString& uid, devices::DeviceEventType type) const {
    for (const auto& e : screen_->model().allEvents())
      if (e->uid == uid && e->type == type) return e;
    return nullptr;
  }

  devsim::World& world_ = eventsWorld();
  std::shared_ptr<EventList1ViewController> screen_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(EventListScreen, GroupsTheDemoEventsByLocalDayInEachZone) {
  {
    SystemZone zone("Asia/Kolkata");
    openList();
    // The newest event is at 09:05 UTC, 14:35 in Kolkata at UTC+5:30. The one at 23:30 UTC on the
    // 11th falls on the 12th there, so it shares the first group.
    EXPECT_EQ(days(), (std::vector<QString>{"2026-12-12", "2026-10-25"}));
    const auto& today = screen_->model().dataSource()[0].eventLists;
    ASSERT_EQ(today.size(), 8u);
    EXPECT_EQ(today.front()->time_hour, "14:35:00");
    EXPECT_EQ(today.back()->time_hour, "05:00:00");  // 23:30 UTC the day before
  }
  {
    SystemZone zone("America/New_York");
    openList();
    // New York is five hours behind UTC in December: 23:30 UTC on the 11th is 18:30 that same day,
    // so the event gets a day of its own. The October group moves from the 25th to the 24th.
    EXPECT_EQ(days(), (std::vector<QString>{"2026-12-12", "2026-12-11", "2026-10-24"}));
  }
  // The table shows one section per day with its rows.
  EXPECT_EQ(screen_->eventTableView()->numberOfSections(), 3);
  // One fewer than the eight in Kolkata, as the 23:30 UTC event has moved to the section for the
  // 11th.
  EXPECT_EQ(screen_->eventTableView()->numberOfRows(0), 7);
}

TEST_F(EventListScreen, RowsShowTextsDevicesAndThePlayRules) {
  SystemZone zone("UTC");
  openList();
  auto* table = screen_->eventTableView();
  // Cells are asked for only after their row has been scrolled to, and a null cell stops the test
  // before it is used.
  table->scrollToRow({0, 0}, ui::TableView::ScrollPosition::Top, false);
  auto* first = screen_->cellAt({0, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->timeLabel()->text(), "09:05:00");
  EXPECT_EQ(first->eventLabel()->text(), platform::Strings::get("HistoryViewLanguage4"));
  EXPECT_EQ(first->deviceLabel()->text(),
            platform::Strings::get("HistoryViewLanguage2") + ": Front door");
  EXPECT_TRUE(first->playButton()->isVisible());
  // An unselected button means the clip is not stored yet; the play test below sees it selected
  // once the file is there.
  EXPECT_FALSE(first->playButton()->isSelected());
  EXPECT_FALSE(first->progressView()->isVisible());
  // Rows of later days carry indexes after the first day's.
  const auto gone = find("PLGONE00000000000009", devices::DeviceEventType::Ring);
  ASSERT_TRUE(gone);
  table->scrollToRow(pathOf(gone), ui::TableView::ScrollPosition::Top, false);
  auto* goneRow = screen_->cellAt(pathOf(gone));
  ASSERT_TRUE(goneRow);
  EXPECT_EQ(goneRow->deviceLabel()->text(), platform::Strings::get("EventDeviceGone"));
  EXPECT_FALSE(goneRow->playButton()->isVisible()) << "no device to ask and nothing stored";
  const auto battery = find(kDoorbell, devices::DeviceEventType::LowBattery);
  ASSERT_TRUE(battery);
  table->scrollToRow(pathOf(battery), ui::TableView::ScrollPosition::Top, false);
  auto* batteryRow = screen_->cellAt(pathOf(battery));
  ASSERT_TRUE(batteryRow);
  // The same doorbell offers play in the first row, so here it is the event and not the device
  // that withholds the button.
  EXPECT_FALSE(batteryRow->playButton()->isVisible());
  EXPECT_EQ(batteryRow->eventLabel()->text(), platform::Strings::get("HistoryViewLanguage34"));
  const auto lock = find("PLLOCK00000000000001", devices::DeviceEventType::DoorLock);
  ASSERT_TRUE(lock);
  // Checked on the text function itself, without a cell: three strings are joined, with "-3 "
  // after the first.
  EXPECT_EQ(EventTexts::eventText(*lock), platform::Strings::get("KeyManagerViewLanguage14") +
                                              "-3 " +
                                              platform::Strings::get("KeyManagerViewLanguage11") +
                                              platform::Strings::get("HistoryViewLanguage37"));
}

// Signed in at start, the first page comes before the device list has filled the registry:
// once it fills, the rows name their devices and offer play, whether the list is shown then or
// not, and a device renamed meanwhile shows under its new name when the list is shown again.
TEST_F(EventListScreen, RowsNameTheirDeviceOnceTheRegistryFills) {
  SystemZone zone("UTC");
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  const QString device = platform::Strings::get("HistoryViewLanguage2") + ": ";
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "on screen" : "behind another tab");
    // Emptied before the list opens, so the first page arrives while no device is known. This also
    // undoes the "Porch" name left by the first pass.
    registry.deleteAllDeviceModel();
    openList();
    const auto* first = screen_->cellAt({0, 0});
    ASSERT_TRUE(first);
    ASSERT_EQ(first->deviceLabel()->text(), platform::Strings::get("EventDeviceGone"));
    ASSERT_FALSE(first->playButton()->isVisible());
    // In the second pass the registry fills while the list is hidden, and its cells must still be
    // up to date afterwards.
    if (!shown) hideList();
    signInDemoWithDevices();
    first = screen_->cellAt({0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->deviceLabel()->text(), device + "Front door");
    // Asks for the button's own hidden flag, because in the second pass the whole screen is off
    // and isVisible() would be false whatever the row decided.
    EXPECT_FALSE(first->playButton()->isHidden());
    EXPECT_EQ(first->eventLabel()->text(), platform::Strings::get("HistoryViewLanguage4"));

    // The name is set straight on the registered model, and the rows are expected to pick it up
    // when the list appears again.
    registry.getDeviceModelWithUID(kDoorbell)->name = "Porch";  // as a rename changes it
    // A list on screen has to leave before it can appear; in the second pass it is hidden already.
    if (shown) hideList();
    showList();
    EXPECT_EQ(screen_->cellAt({0, 0})->deviceLabel()->text(), device + "Porch");
    EXPECT_TRUE(screen_->cellAt({0, 0})->playButton()->isVisible());
  }
}

TEST_F(EventListScreen, PlayFetchesTheClipThenTheRowShowsItStored) {
  SystemZone zone("UTC");
  openList();
  const auto event = screen_->model().eventAt(0, 0);
  // Two seconds long, since a clip under one second is treated as a file error when played.
  const std::string clip = devsim::makeClip({.seconds = 2, .width = 160, .height = 120, .fps = 10});
  // Stored under the event's own start time, so this clip belongs to the row that is played.
  world_.clips().setClip(kDoorbell, event->starttime, {clip, false});
  int stored = 0;
  // The handler counts into a local variable, so it is removed under the same key before that
  // variable goes out of scope.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::notifications::DownloadVideoFileSuccessfully,
      [&](const platform::Notification&) { ++stored; });
  screen_->clickPlayButtonWithIndexPath(ui::IndexPath{0, 0});
  // Checked with no wait in between: the event is marked and its progress shown before the click
  // returns.
  EXPECT_TRUE(event->isDownload);
  EXPECT_TRUE(screen_->cellAt({0, 0})->progressView()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return stored == 1; }));
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  auto* row = screen_->cellAt({0, 0});
  EXPECT_TRUE(row->playButton()->isVisible());
  // Selected now means stored, the opposite of the state before the download.
  EXPECT_TRUE(row->playButton()->isSelected());
  EXPECT_FALSE(event->isDownload);
  QFile file(*ClipFiles::getLocalVideoPathWithFileName(*event->clipName()));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The whole content is compared, so a truncated or reordered file fails even if it has the right
  // name.
  EXPECT_EQ(file.readAll().toStdString(), clip);
}

TEST_F(EventListScreen, APullDownMidDownloadCompletesTheRightRow) {
  SystemZone zone("UTC");
  openList();
  const auto event = screen_->model().eventAt(0, 0);
  world_.clips().setClip(
      kDoorbell, event->starttime,
      {devsim::makeClip({.seconds = 2, .width = 160, .height = 120, .fps = 10}), false});
  // Delaying the blocks stretches the transfer, so that the reload below starts while the clip is
  // still on its way.
  world_.clips().setSwitches(kDoorbell, {.blockDelayMs = 2});
  screen_->clickPlayButtonWithIndexPath(ui::IndexPath{0, 0});
  screen_->reloadEventListData();
  ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
  const auto fresh = screen_->model().eventAt(0, 0);
  // The reload replaces the event objects but the clip name stays the same. The download was
  // started with the old object, so its end has to reach the new row by name.
  ASSERT_NE(fresh, event);
  ASSERT_EQ(fresh->clipName(), event->clipName());
  ASSERT_TRUE(waitUntil(
      [&] { return ClipFiles::getLocalVideoPathWithFileName(*fresh->clipName()).has_value(); }));
  // The file can be in place before the row has heard of it, so the row gets a wait of its own.
  ASSERT_TRUE(waitUntil([&] { return screen_->cellAt({0, 0})->playButton()->isSelected(); }));
  // No other row took the report.
  for (const auto& other : screen_->model().allEvents()) EXPECT_FALSE(other->isDownload);
}

TEST_F(EventListScreen, AClipShorterThanASecondIsAFileError) {
  SystemZone zone("UTC");
  openList();
  std::vector<std::function<void()>> timers;
  // Keeps the callback instead of waiting a second, so the test decides when the message is taken
  // down.
  screen_->setTimer([&](int ms, std::function<void()> fire) {
    EXPECT_EQ(ms, 1000);
    timers.push_back(std::move(fire));
  });
  auto delegate = std::make_shared<EventList1ViewControllerDelegate>();
  screen_->setDelegate(delegate);
  const auto event = screen_->model().eventAt(0, 0);
  // TearDown removes the whole folder, so it may not exist yet. The file gets the event's clip
  // name, which makes the row count as stored and lets play open it without a download.
  QDir().mkpath(ClipFiles::folder());
  QFile file(ClipFiles::folder() + "/" + *event->clipName() + ".mp4");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(
      devsim::makeClip({.seconds = 0.5, .width = 160, .height = 120, .fps = 10})));
  // Closing writes out what is buffered; the screen would otherwise open a file that is still
  // incomplete.
  file.close();
  screen_->clickPlayButtonWithIndexPath(ui::IndexPath{0, 0});
  EXPECT_TRUE(screen_->presentedViewController());
  // The click has also deleted the short file, so the clip no longer counts as stored.
  EXPECT_FALSE(ClipFiles::getLocalVideoPathWithFileName(*event->clipName()));
  ASSERT_EQ(timers.size(), 1u);
  // Firing the one timer is what dismisses the message; the wait allows for a dismissal that takes
  // a moment.
  timers.front()();
  ASSERT_TRUE(waitUntil([&] { return !screen_->presentedViewController(); }));
}

TEST_F(EventListScreen, PagingAsksTheNextPageOnlyAfterOneThatBroughtEvents) {
  SystemZone zone("UTC");
  // Other tests have asked for pages from the same world, so only the entries after this mark are
  // compared.
  const auto before = world_.cloudEvents().pagesAsked().size();
  openList();
  screen_->loadMoreData();
  ASSERT_TRUE(waitUntil([&] { return !screen_->isLoadingMore(); }));
  screen_->loadMoreData();
  ASSERT_TRUE(waitUntil([&] { return !screen_->isLoadingMore(); }));
  const auto asked = world_.cloudEvents().pagesAsked();
  // Page 0 brings events, so page 1 is next. Page 1 brings none, so the second call asks for 1
  // again and not for 2.
  EXPECT_EQ(std::vector<int>(asked.begin() + long(before), asked.end()),
            (std::vector<int>{0, 1, 1}));
  // A reply of another kind changes nothing and stops the control.
  world_.cloud().setFailure("GET", devsim::CloudEvents::kRoute, 500, R"({"message":"busy"})");
  const auto rows = screen_->model().allEvents().size();
  screen_->reloadEventListData();
  ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
  // Status 0 takes the failure away again; it is set on the shared cloud and would otherwise hit
  // the tests that follow.
  world_.cloud().setFailure("GET", devsim::CloudEvents::kRoute, 0);
  EXPECT_EQ(screen_->model().allEvents().size(), rows);
}

TEST_F(EventListScreen, TheMessagesTabSwitchesPagesAndBringsEventsToTheFront) {
  // A stand-in page: the clip library itself sits above this folder.
  auto tab = std::make_shared<AlarmLogManagerViewController>(
      [](std::weak_ptr<LocalVideoManagerViewControllerDelegate>) {
        return std::make_shared<BaseViewController>();
      });
  // Only window_ is set here and screen_ stays null, so closeList skips its transition and this
  // test has to send the tab away itself.
  window_ = std::make_unique<ui::Window>();
  window_->setRootViewController(std::make_shared<ui::NavigationController>(tab));
  window_->show();
  auto list = tab->eventListVC();
  EXPECT_EQ(tab->currentVC(), list.get());
  EXPECT_TRUE(tab->localVMVC()->isViewLoaded());
  ASSERT_TRUE(waitUntil([&] { return !list->isRefreshing(); }));
  // The list holds the device link while shown, and gives it back when switched away.
  tab->selectViewControllerWithIndex(1);
  EXPECT_EQ(tab->currentVC(), tab->localVMVC().get());
  EXPECT_EQ(list->appearance(), ui::ViewController::Appearance::Disappeared);
  // Put on 1 by hand so that the check for 0 below proves that bringing the events to the front
  // moves the control back.
  tab->segmentedControl()->setSelectedSegmentIndex(1);
  tab->selectAlarmLogViewController();
  EXPECT_EQ(tab->currentVC(), list.get());
  EXPECT_EQ(tab->segmentedControl()->selectedSegmentIndex(), 0);
  // Coming to the front this way starts a reload although the account is the same, whereas merely
  // showing the list again does not.
  EXPECT_TRUE(list->isRefreshing());
  ASSERT_TRUE(waitUntil([&] { return !list->isRefreshing(); }));
  // The tab passes its own disappearance on to the list it shows. That also lets go of the device
  // link, which closeList waits for in TearDown.
  tab->beginAppearanceTransition(false, false);
  tab->endAppearanceTransition();
  EXPECT_EQ(list->appearance(), ui::ViewController::Appearance::Disappeared);
}

TEST_F(EventListScreen, SignedOutItAsksNothingAndLoadsWhenFirstShownAfterASignIn) {
  // SetUp has already signed in, so the token is cleared before the list is made.
  account::UserLoginModel::shareManager().setToken({});
  const size_t before = pagesAsked();
  showNewList();
  // There is no reply to wait for, so the main queue is run empty instead: a load queued by
  // showing the list would have started by now.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_FALSE(screen_->isRefreshing());
  EXPECT_EQ(pagesAsked(), before) << "no request without a session";
  EXPECT_FALSE(status()) << "nothing to say for nobody";

  hideList();
  signInDemoWithDevices();
  showList();
  EXPECT_TRUE(screen_->isRefreshing()) << "the pull-down's spinner while the page loads";
  ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
  EXPECT_FALSE(screen_->model().isEmpty());
  EXPECT_FALSE(status());
  // Shown again for the same account: no new request.
  hideList();
  showList();
  EXPECT_FALSE(screen_->isRefreshing());
  // Exactly one request over the whole test: none while signed out, one after the sign-in, none
  // for the second showing.
  EXPECT_EQ(pagesAsked(), before + 1);
}

TEST_F(EventListScreen, AnotherAccountSeesItsOwnListOrThatItHasNone) {
  SystemZone zone("UTC");
  openList();
  devsim::CloudAccount fresh;
  fresh.username = "no_events_yet";
  const auto other = world_.accounts().add(fresh);
  // The account changes while the list is hidden, so it can notice only on being shown again.
  hideList();
  signInAs(other);
  showList();
  // Looked at right after showList, before waiting for the reply, so the rows went because of the
  // change of user and not because an empty page came in.
  EXPECT_TRUE(screen_->model().isEmpty()) << "the demo user's events went at once";
  EXPECT_EQ(screen_->eventTableView()->numberOfSections(), 0);
  ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
  EXPECT_TRUE(screen_->model().isEmpty());
  EXPECT_EQ(status(), platform::Strings::get("EventListEmpty"));
  // An empty list is not a failure, so there is nothing to try again.
  EXPECT_TRUE(screen_->statusView()->retryButton()->isHidden());
  auto& session = account::UserLoginModel::shareManager();
  // The session is shared and outlives this test, so the other account's id and name are taken out
  // of it.
  session.setUser_id(0);
  session.setUsername({});
}

// A session that ended elsewhere (or a token kept from before, at start): its rows go, the list
// says to sign in again, and the sign-in that follows, even as the same user, brings the list.
TEST_F(EventListScreen, AnEndedSessionSaysSoAndTheNextSignInLoadsTheList) {
  SystemZone zone("UTC");
  for (bool rows : {false, true}) {
    SCOPED_TRACE(rows ? "rows shown" : "at start");
    if (rows) {
      openList();
      // Turned on only after the first page is in, so the reload is refused with rows on show. The
      // other pass refuses the very first request.
      world_.accounts().setRejectTokens(true);
      screen_->reloadEventListData();
    } else {
      world_.accounts().setRejectTokens(true);
      // Not openList, which waits for rows that can't come while tokens are rejected.
      showNewList();
    }
    ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
    EXPECT_EQ(status(), platform::Strings::get("EventListLoadFailed") + "\n" +
                            platform::Strings::get("LoginViewLanguage9"));
    // Unlike a server error, which leaves the rows standing under a strip, a refused session
    // clears them.
    EXPECT_TRUE(screen_->model().isEmpty());
    EXPECT_EQ(screen_->eventTableView()->numberOfSections(), 0);

    world_.accounts().setRejectTokens(false);
    hideList();
    signInDemoWithDevices();
    showList();
    // The user is the same as before, yet a load starts: the ended session counts, not just a
    // change of id.
    EXPECT_TRUE(screen_->isRefreshing());
    ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
    EXPECT_FALSE(screen_->model().isEmpty());
    EXPECT_FALSE(status());
  }
}

TEST_F(EventListScreen, AFailedLoadSaysWhyAndTryAgainLoads) {
  SystemZone zone("UTC");
  const QString failed = platform::Strings::get("EventListLoadFailed") + "\n" +
                         account::httpFailureText(account::HttpFailure::BadReply);
  // With no rows the reason stands in their place; over rows it is a strip and the rows stay.
  for (bool rows : {false, true}) {
    SCOPED_TRACE(rows ? "over rows" : "no rows");
    world_.cloud().setFailure("GET", devsim::CloudEvents::kRoute, 500, R"({"message":"busy"})");
    if (rows) {
      // The failure set above is lifted so that the first page gets in, then put back so that only
      // the reload meets it.
      world_.cloud().setFailure("GET", devsim::CloudEvents::kRoute, 0);
      openList();
      world_.cloud().setFailure("GET", devsim::CloudEvents::kRoute, 500, R"({"message":"busy"})");
      screen_->reloadEventListData();
      ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
    } else {
      showNewList();
      ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
    }
    EXPECT_EQ(status(), failed);
    EXPECT_EQ(screen_->statusView()->isBanner(), rows);
    EXPECT_EQ(screen_->model().isEmpty(), !rows);
    auto* retry = screen_->statusView()->retryButton();
    ASSERT_FALSE(retry->isHidden());
    // Asks whether the button would show within the window, so a hidden parent in between would
    // fail this even though the button's own flag is clear.
    EXPECT_TRUE(retry->isVisibleTo(window_.get()));

    // Lifted before the click, so the retry meets a working cloud.
    world_.cloud().setFailure("GET", devsim::CloudEvents::kRoute, 0);
    const size_t before = pagesAsked();
    retry->click();
    // Read straight after the click, before any wait, so the text goes when the retry starts and
    // not when it succeeds.
    EXPECT_FALSE(status()) << "the reason goes while it tries again";
    ASSERT_TRUE(waitUntil([&] { return !screen_->isRefreshing(); }));
    // One click asks for one page; a second request for the same retry would make this before + 2.
    EXPECT_EQ(pagesAsked(), before + 1);
    EXPECT_FALSE(screen_->model().isEmpty());
    EXPECT_FALSE(status());
  }
}

}  // namespace
}  // namespace events::testing
