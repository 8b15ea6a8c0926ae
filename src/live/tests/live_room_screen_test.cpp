#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "account/app_messages.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "device_video_stream.h"
#include "live/call_view.h"
#include "live/live_bottom_view.h"
#include "live/live_func_view.h"
#include "live/live_play_btn_view.h"
#include "live/live_video_view.h"
#include "live/lvb_button_model.h"
#include "live/record_indication_lamp_view.h"
#include "live/resolution_options_view.h"
#include "live/session/live_session_position.h"
#include "live/top_alert_presenter.h"
#include "live/transfer_entry.h"
#include "live/video_play_back_manager_view.h"
#include "live_fixture.h"
#include "media/file_path_manager.h"
#include "media/my_recoder.h"
#include "media/view/eagl_view.h"
#include "platform/application.h"
#include "platform/notification_center.h"
#include "platform/photos_manager.h"
#include "platform/strings.h"
#include "platform/testing/own_sound_server.h"
#include "platform/testing/small_disk.h"
#include "platform/testing/wait.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"
#include "platform/user_defaults.h"
#include "recording_probe.h"
#include "sound_probe.h"
#include "wire/command.h"

namespace live::testing {
namespace {

using platform::PhotosManager;
using platform::testing::quietFor;
using platform::testing::waitUntil;
using ui::DeviceOrientation;

constexpr const char* kSecondDoorbell = "PLSCREENDOORBELL0002";

QStringList recordings() {
  return QDir(media::FilePathManager::recordingsFolder())
      .entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
}

struct Banner {
  QString title;
  std::function<void()> click;
};

// The banners the screen asked for.
class RecordingBanners : public TopAlertPresenter {
 public:
  void showTopAlertView(const QString& title, const QString&,
                        std::function<void()> click) override {
    shown.push_back({title, std::move(click)});
  }
  void hiddenTopAlertView(bool) override { ++hidden; }
  std::vector<Banner> shown;
  int hidden = 0;
};

// The hand-over screen as the sharing screens will make it: a plain screen that keeps the
// request, so the test can finish it.
class StandInTransfer : public TransferEntry {
 public:
  std::shared_ptr<ui::ViewController> makeTransferViewController(Request r) override {
    request = std::move(r);
    screen = std::make_shared<ui::ViewController>();
    return screen;
  }
  Request request;
  std::shared_ptr<ui::ViewController> screen;
};

// The whole live screen against the simulated world.
class LiveScreen : public LiveFixture {
 protected:
  void SetUp() override {
    LiveFixture::SetUp();
    screen->liveScreen = true;
    account::AppMessages::setPresenter([this](const QString& text) { tips.push_back(text); });
    TopAlertPresenter::install(banners);
  }
  void TearDown() override {
    LiveFixture::TearDown();
    screen->liveScreen = false;
    account::AppMessages::setPresenter({});
    TopAlertPresenter::install(nullptr);
    TransferEntry::install(nullptr);
    auto& app = platform::Application::shared();
    app.setAllowRotation(true);
    DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
    app.setAllowRotation(false);
    audioUnit().stopRecod();
  }

  // Opens `model` and waits for the playing state: the first picture took the indicator away.
  void openPlaying(const devices::DeviceModelPtr& model) {
    open(model);
    ASSERT_TRUE(waitForPicture(3));
    ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
    // The area is fitted to the picture and the panel built again in the new height.
    ASSERT_TRUE(waitUntil([&] {
      return screen->verticalVideoFrame().height() > 0 && !screen->functionView()->isClearup() &&
             button(1);
    }));
    ASSERT_TRUE(platform::testing::drainMainQueue());
  }
  ui::Button* button(int tag) { return screen->functionView()->button(tag); }
  void tap(int tag) { screen->clickFunctionView(button(tag)); }
  bool rotationAllowed() const { return platform::Application::shared().allowRotation(); }

  devices::DeviceModelPtr secondDoorbell() {
    if (!world().p2pDevice(kSecondDoorbell)) {
      const auto demo = world().accounts().userNamed(devsim::CloudAccounts::kDemoUser);
      devsim::CloudDevice device;
      device.ownerId = demo->id;
      device.uid = kSecondDoorbell;
      device.name = "Back door";
      world().cloudDevices().add(device);
      auto& p2p = world().addP2PDevice({kSecondDoorbell, "127.0.0.1", false},
                                       world().devices().find(kSecondDoorbell));
      p2p.streamer()->setOnFlowing(
          [] { world().relay().reached(kSecondDoorbell, devsim::RelayStep::Streaming); });
    }
    auto model = std::make_shared<devices::DeviceModel>();
    model->uuid = kSecondDoorbell;
    model->name = QStringLiteral("Back door");
    model->device = QStringLiteral("1");
    return model;
  }

  std::vector<QString> tips;
  std::shared_ptr<RecordingBanners> banners = std::make_shared<RecordingBanners>();
};

TEST_F(LiveScreen, LoadsThenPlaysWithTheAreaFittedAndTheResolutionChoice) {
  world().devices().find(kDoorbell)->setResolution(2);
  open(doorbell());
  EXPECT_TRUE(screen->indicatorView()->isAnimating()) << "loading";
  EXPECT_FALSE(screen->functionView()->isUserInteractionEnabled());
  EXPECT_FALSE(screen->bottomView()->isUserInteractionEnabled());
  EXPECT_DOUBLE_EQ(screen->videoLayoutSize().height(), 300);
  ASSERT_TRUE(waitForPicture(3));
  ASSERT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
  EXPECT_TRUE(screen->functionView()->isUserInteractionEnabled());
  EXPECT_TRUE(screen->bottomView()->isUserInteractionEnabled());
  // The device's 640 x 360 picture on a 375-point-wide screen.
  ASSERT_TRUE(waitUntil([&] { return screen->verticalVideoFrame().height() > 0; }));
  EXPECT_FLOAT_EQ(float(screen->verticalVideoFrame().height()), 210.9375f);
  // The decoded size in pixels, never the area's points.
  EXPECT_EQ(screen->pictureSize(), QSize(1280, 720));
  ASSERT_TRUE(waitUntil([&] { return !screen->resolutionView()->isHidden(); }));
  EXPECT_EQ(screen->resolutionView()->titleButton()->title(),
            platform::Strings::get("LiveViewLanguage31"));
  EXPECT_TRUE(waitUntil([&] { return rotationAllowed(); })) << "a second after the picture";
  world().devices().find(kDoorbell)->setResolution(1);
}

// The one live screen shows each device's own bottom bar: cameras have none, and the panel then
// reaches the bottom of the screen.
TEST_F(LiveScreen, EachDeviceOpensWithItsOwnBottomBar) {
  struct Case {
    const char* uid;
    const char* type;
    bool shared;
    bool bar;
  };
  const Case cases[] = {{kDoorbell, "1", false, true},
                        {"PLLOCK00000000000001", "2", false, true},
                        {"PLCAM000000000000002", "4", true, false},
                        {"PLCAM000000000000001", "3", false, false},
                        {kDoorbell, "1", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uid);
    auto model = std::make_shared<devices::DeviceModel>();
    model->uuid = QString::fromLatin1(c.uid);
    model->name = QString::fromLatin1(c.uid);
    model->device = QString::fromLatin1(c.type);
    model->isShare = c.shared;
    model->isReplay_theater = c.shared;
    openPlaying(model);
    EXPECT_EQ(screen->bottomView()->isHidden(), !c.bar);
    EXPECT_EQ(screen->functionView()->geometry().bottom() + 1,
              screen->height() - (c.bar ? screen->bottomView()->height() : 0));
    leave();
  }
}

TEST_F(LiveScreen, TheResolutionReplyDecidesTheChoice) {
  openPlaying(doorbell());
  struct Case {
    std::vector<uint8_t> reply;
    const char* title;  // null: hidden
  };
  const Case cases[] = {{{2}, "LiveViewLanguage31"}, {{0}, nullptr},
                        {{1}, "LiveViewLanguage32"}, {{3}, nullptr},
                        {{2}, "LiveViewLanguage31"}, {{}, nullptr}};
  for (const auto& c : cases) {
    const int before = screen->count(
        "resolution " + (c.reply.empty() ? std::string("empty") : std::to_string(c.reply[0])));
    world().relay().sendMessage(kDoorbell, devlink::CommandCodeGetResolutionReply, c.reply);
    const std::string hook =
        "resolution " + (c.reply.empty() ? std::string("empty") : std::to_string(c.reply[0]));
    ASSERT_TRUE(waitUntil([&] { return screen->count(hook) > before; }));
    ASSERT_TRUE(platform::testing::drainMainQueue());
    EXPECT_EQ(screen->resolutionView()->isHidden(), c.title == nullptr) << hook;
    if (c.title) {
      EXPECT_EQ(screen->resolutionView()->titleButton()->title(), platform::Strings::get(c.title));
    }
  }
}

TEST_F(LiveScreen, ARecordingShowsTheLampAndLeavesAnMp4WithPictureAndSound) {
  openPlaying(doorbell());
  const QStringList before = recordings();
  // The recorder opens once it has had a key frame; until then a tap leaves the button off.
  ASSERT_TRUE(waitUntil([&] {
    if (button(1)->isEnabled() && !button(1)->isSelected() && !screen->isRecordLampShown()) {
      tap(1);
    }
    return screen->isRecordLampShown();
  }));
  EXPECT_TRUE(button(1)->isSelected());
  EXPECT_TRUE(button(1)->isEnabled());
  ASSERT_TRUE(waitForPicture(70));
  tap(1);
  EXPECT_FALSE(screen->isRecordLampShown());
  EXPECT_FALSE(button(1)->isSelected());
  QStringList made = recordings();
  for (const auto& old : before) made.removeAll(old);
  ASSERT_EQ(made.size(), 1);
  const auto streams =
      streamsOf(QDir(media::FilePathManager::recordingsFolder()).filePath(made[0]));
  EXPECT_TRUE(streams.contains(QStringLiteral("h264"))) << streams.join(',').toStdString();
  EXPECT_TRUE(streams.contains(QStringLiteral("aac"))) << streams.join(',').toStdString();
}

// A recording opened between key frames waits for the next one (the device sends one every 30
// frames; here 25 frames, 1.7 s, away), and on a loaded machine frames queue before they reach
// the file: the counter is the length the file plays, from its first picture, so it never runs
// ahead of the file and ends at the file's length, both within one frame of the stream.
TEST_F(LiveScreen, TheRecordingCounterCountsWhatTheFilePlays) {
  using std::chrono::duration;
  constexpr double kFramePeriod = 1.0 / devsim::DeviceVideoStream::kFps;
  openPlaying(doorbell());
  const QStringList before = recordings();
  auto* streamer = world().p2pDevice(kDoorbell)->streamer();
  ASSERT_TRUE(waitUntil([&] { return streamer->framesSent() % 30 == 5; }));
  ASSERT_TRUE(waitUntil([&] {
    if (button(1)->isEnabled() && !button(1)->isSelected() && !screen->isRecordLampShown()) {
      tap(1);
    }
    return screen->isRecordLampShown();
  }));
  auto* lamp = screen->recordLampView();
  ASSERT_TRUE(waitUntil([&] { return lamp->elapsed() >= std::chrono::seconds(3); }));
  const double counting = duration<double>(lamp->elapsed()).count();
  tap(1);
  const double counted = duration<double>(lamp->elapsed()).count();
  QStringList made = recordings();
  for (const auto& old : before) made.removeAll(old);
  ASSERT_EQ(made.size(), 1);
  const double length =
      videoLengthOf(QDir(media::FilePathManager::recordingsFolder()).filePath(made[0]));
  EXPECT_LE(counting, length + kFramePeriod) << "counted ahead of the file";
  EXPECT_NEAR(counted, length, kFramePeriod);
}

TEST_F(LiveScreen, ASecondStartWhileRecordingLeavesTheButtonUsable) {
  openPlaying(doorbell());
  ASSERT_TRUE(waitUntil([&] {
    if (button(1)->isEnabled() && !button(1)->isSelected() && !screen->isRecordLampShown()) {
      tap(1);
    }
    return screen->isRecordLampShown();
  }));
  // Another record button asks while the codec records: the codec would never answer.
  ui::Button other;
  other.setSelected(true);
  screen->startRecordVideo(&other);
  EXPECT_TRUE(other.isEnabled());
  EXPECT_FALSE(other.isSelected());
  EXPECT_TRUE(screen->isRecordLampShown()) << "the running recording goes on";
  // Opening history playback stops it first.
  screen->clickBottomView();
  EXPECT_FALSE(screen->isRecordLampShown());
  EXPECT_FALSE(screen->avDataCodec()->isRecording());
  EXPECT_TRUE(screen->historyPlaybackView()->isShowing());
  leave();
  EXPECT_TRUE(waitUntil([&] { return !screen->historyPlaybackView()->isShowing(); }))
      << "closed with the screen";
}

TEST_F(LiveScreen, ALostStreamOffersPlayAgainWhichReconnects) {
  openPlaying(doorbell());
  auto* overlay = screen->playBtnView();
  // The P2P link goes while the picture was shown.
  screen->setIsPlayback(true);
  engines->p2pQueue.sync([&] { screen->p2pHelper()->P2P_Close(); });
  quietFor(3000);  // three of the once-a-second checks
  EXPECT_EQ(overlay->parentWidget(), nullptr) << "no overlay during playback";
  screen->setIsPlayback(false);
  ASSERT_TRUE(waitUntil([&] { return overlay->parentWidget() != nullptr; }, 5000));
  EXPECT_EQ(overlay->titleLabel()->text(), platform::Strings::get("LiveViewLanguage16"));
  EXPECT_FALSE(screen->functionView()->isUserInteractionEnabled());
  EXPECT_FALSE(screen->bottomView()->isUserInteractionEnabled());
  EXPECT_TRUE(screen->isVideoTouchable());
  const int64_t pictures = screen->picturesShown();
  overlay->clickPlayBtn();
  EXPECT_EQ(overlay->parentWidget(), nullptr);
  EXPECT_TRUE(screen->isReconnect());
  ASSERT_TRUE(waitUntil([&] {
    return screen->picturesShown() > pictures + 3 && !screen->indicatorView()->isAnimating();
  }));
  EXPECT_EQ(overlay->parentWidget(), nullptr);
  EXPECT_TRUE(screen->functionView()->isUserInteractionEnabled());
}

struct TokenFailureCase {
  const char* name;
  int status;  // 0: the cloud closes the connection without an answer
  const char* body;
  const char* type;
  const char* title;  // a text key; nullptr: the cloud's own message is the title
};

void PrintTo(const TokenFailureCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kDeviceTokenRoute = "/v1/api/user/device/all/{uid}/token";
constexpr const char* kRefusal = "this device is no longer shared with you";

class TokenFailures : public LiveScreen, public ::testing::WithParamInterface<TokenFailureCase> {
 protected:
  void TearDown() override {
    healCloud();
    LiveScreen::TearDown();
  }
  void healCloud() {
    world().cloud().setDropped("GET", kDeviceTokenRoute, false);
    world().cloud().setFailure("GET", kDeviceTokenRoute, 0);
  }
  int tokenAsks() const {
    const auto requests = world().cloud().requests();
    return int(std::count_if(requests.begin(), requests.end(), [](const auto& r) {
      return r.path == std::string("/v1/api/user/device/all/") + kDoorbell + "/token";
    }));
  }
};

// The token's failure is tipped before any relay session, and its play button asks for the
// token again instead of reconnecting.
TEST_P(TokenFailures, AreTippedAndTheRetryAsksForTheTokenAgain) {
  const auto& c = GetParam();
  if (c.status == 0) {
    world().cloud().setDropped("GET", kDeviceTokenRoute, true);
  } else {
    world().cloud().setFailure("GET", kDeviceTokenRoute, c.status, c.body, c.type);
  }
  const int registrations = world().relay().registrations(kDoorbell);
  open(doorbell());
  auto* overlay = screen->playBtnView();
  ASSERT_TRUE(waitUntil([&] { return overlay->parentWidget() != nullptr; }));
  const QString title = c.title ? platform::Strings::get(c.title) : QString(kRefusal);
  ASSERT_EQ(screen->reports.size(), 1u);
  EXPECT_EQ(screen->reports[0].title, title);
  EXPECT_FALSE(screen->reports[0].message);
  EXPECT_TRUE(screen->reports[0].getTokenError);
  EXPECT_EQ(overlay->titleLabel()->text(), title);
  EXPECT_EQ(world().relay().registrations(kDoorbell), registrations);

  healCloud();
  const int asks = tokenAsks();
  overlay->clickPlayBtn();
  EXPECT_FALSE(screen->isReconnect());
  ASSERT_TRUE(waitForPicture(3));
  EXPECT_EQ(tokenAsks(), asks + 1);
  EXPECT_EQ(world().relay().registrations(kDoorbell), registrations + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TokenFailures,
    ::testing::Values(TokenFailureCase{"NoAnswer", 0, "", "", "LiveViewLanguage36"},
                      TokenFailureCase{"NotJson", 200, "<html>busy</html>", "text/html",
                                       "LiveViewLanguage38"},
                      TokenFailureCase{"Refused", 200,
                                       R"({"message":"this device is no longer shared with you"})",
                                       "application/json", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveScreen, TalkSendsTheMicrophoneAsALawUntilTappedOff) {
  auto* device = world().p2pDevice(kDoorbell);
  auto settings = device->streamer()->settings();
  settings.sound = false;  // only the test's tone in the room
  device->streamer()->setSettings(settings);
  openPlaying(doorbell());
  TonePlayer tone(1000);
  ASSERT_TRUE(waitUntilHeard(1000));  // talk starts once the tone is in the room
  const uint64_t before = device->rawReceivedCount();
  tap(3);
  EXPECT_TRUE(button(3)->isSelected());
  std::string talk;  // a second of it, at 8000 A-law bytes a second, past its first ten blocks
  ASSERT_TRUE(waitUntil([&] {
    talk.clear();
    for (const auto& block : device->rawReceivedAfter(before + 10)) talk += block;
    return talk.size() >= 8000;
  }));
  EXPECT_GT(toneLevel(decodeALaw(talk), 1000), 1000);
  tap(3);
  EXPECT_FALSE(button(3)->isSelected());
  EXPECT_TRUE(waitUntil([&] { return !audioUnit().recFlag(); }));
  settings.sound = true;
  device->streamer()->setSettings(settings);
}

// The desktop's sound server stops under a live view with talk on, and starts again: the
// picture goes on, the user reads that sound and talk stopped, then that they are back, and
// the voice unit plays on the server again. The server is the test's own: the shared one of
// the tests beside it stays.
TEST_F(LiveScreen, TheSoundServerGoingAwayStopsSoundAndTalkWithATipAndTheyComeBackWithIt) {
  platform::testing::OwnSoundServer server;
  ASSERT_TRUE(server.start()) << server.log().toStdString();
  // The voice unit connects at the live view's start; the cases after this one use the shared
  // server again.
  struct SharedServerBack {
    QByteArray address = qgetenv("PULSE_SERVER");
    ~SharedServerBack() { qputenv("PULSE_SERVER", address); }
  } sharedServerBack;
  server.use();
  openPlaying(doorbell());
  ASSERT_TRUE(
      waitUntil([&] { return audioUnit().isRunning() && audioUnit().io()->usesSoundServer(); }));
  tap(LiveFuncButtonTypeIntercom);
  ASSERT_TRUE(waitUntil([&] { return audioUnit().recFlag(); }));
  const auto tipped = [&](const char* key) {
    return std::count(tips.begin(), tips.end(), platform::Strings::get(key)) == 1;
  };

  server.stop();
  EXPECT_TRUE(waitUntil([&] { return tipped("LiveViewLanguage54"); }, 60000));
  EXPECT_FALSE(audioUnit().io()->usesSoundServer());
  EXPECT_TRUE(waitForPicture(5)) << "the picture stopped with the sound";

  ASSERT_TRUE(server.start()) << server.log().toStdString();
  EXPECT_TRUE(waitUntil([&] { return tipped("LiveViewLanguage55"); }, 60000));
  EXPECT_TRUE(audioUnit().io()->usesSoundServer());
  EXPECT_TRUE(audioUnit().recFlag()) << "talk is on again as the user left it";
  EXPECT_TRUE(waitForPicture(5));
  tap(LiveFuncButtonTypeIntercom);
}

TEST_F(LiveScreen, HandOverWithoutFriendsTipsWithFriendsOpensTheTransferAndReturnsToTheList) {
  openPlaying(secondDoorbell());  // shared with nobody
  tap(4);
  EXPECT_FALSE(button(4)->isEnabled()) << "while the list is asked for";
  ASSERT_TRUE(waitUntil([&] { return !tips.empty(); }));
  EXPECT_EQ(tips, std::vector<QString>{platform::Strings::get("TransferViewLanguage6")});
  EXPECT_TRUE(button(4)->isEnabled());
  EXPECT_FALSE(button(4)->isSelected());
  leave();

  openPlaying(doorbell());
  auto& accounts = world().accounts();
  auto friendAccount = accounts.userNamed("screenfriend");
  if (!friendAccount) {
    accounts.add(
        {0, "screenfriend", "friend@porchlight.test", "13900000000", "pw", {}, {}, {}, {}});
    friendAccount = accounts.userNamed("screenfriend");
    devsim::CloudShare share;
    share.uid = kDoorbell;
    share.userId = friendAccount->id;
    world().cloudDevices().share(share);
  }
  auto transfer = std::make_shared<StandInTransfer>();
  TransferEntry::install(transfer);
  tap(4);
  ASSERT_TRUE(waitUntil([&] {
    return navigation().topViewController() == transfer->screen.get() && transfer->screen;
  }));
  EXPECT_TRUE(screen->isTransfer());
  EXPECT_FALSE(transfer->request.isCallKitVC);
  EXPECT_EQ(transfer->request.devModel->uuid, QString::fromLatin1(kDoorbell));
  const auto& friends = transfer->request.dataSource;
  EXPECT_TRUE(std::any_of(friends.begin(), friends.end(), [](const devices::FriInfoModel& f) {
    return f.friUserName == QStringLiteral("screenfriend");
  }));
  ASSERT_TRUE(waitUntilIdle()) << "the live session ended under the transfer screen";
  transfer->request.transferFinishBlock(false);
  EXPECT_EQ(navigation().topViewController(), transfer->screen.get()) << "a failed hand-over";
  transfer->request.transferFinishBlock(true);
  EXPECT_TRUE(waitUntil([&] { return navigation().viewControllers().size() == 1; }));
}

TEST_F(LiveScreen, TheUnlockReplyIsTipped) {
  openPlaying(doorbell());
  struct Case {
    uint8_t value;
    const char* tip;
  };
  for (const Case c : {Case{1, "LiveViewLanguage7"}, Case{0, "LiveViewLanguage8"}}) {
    tips.clear();
    world().relay().sendMessage(kDoorbell, devlink::CommandCodeUnlockReply, {c.value});
    ASSERT_TRUE(waitUntil([&] { return !tips.empty(); }));
    EXPECT_EQ(tips, std::vector<QString>{platform::Strings::get(c.tip)});
  }
}

TEST_F(LiveScreen, ASnapshotLeavesAPngOfThePictureInTheAlbum) {
  openPlaying(doorbell());
  platform::UserDefaults::standard().setInteger(PhotosManager::kAccessKey,
                                                PhotosManager::Authorized);
  const QString before = PhotosManager::shareManager().lastSavedPath();
  tap(LiveFuncButtonTypeSnapshot);
  ASSERT_TRUE(waitUntil([&] { return PhotosManager::shareManager().lastSavedPath() != before; }));
  const QString saved = PhotosManager::shareManager().lastSavedPath();
  EXPECT_TRUE(saved.startsWith(PhotosManager::albumPath() + "/")) << saved.toStdString();
  EXPECT_TRUE(saved.endsWith(".png")) << saved.toStdString();
  const QImage picture(saved);
  EXPECT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), 0);
}

// On a full disk (a tmpfs of 256 KiB, which the recordings' and the album's folders lead to)
// the recording stops by itself, keeps what was written whole and says why; a snapshot says
// why it was not saved.
TEST_F(LiveScreen, AFullDiskStopsTheRecordingKeepsItAndSaysSoAsASnapshotDoes) {
  const QString disk = platform::testing::smallDisk();
  if (disk.isEmpty()) {
    QTemporaryDir mountPoint;
    const auto run = platform::testing::runOnSmallDisk(mountPoint.path(), 256);
    if (!run.ran) GTEST_SKIP() << run.output;
    EXPECT_TRUE(run.passed) << run.output;
    return;
  }
  const QString folder = media::FilePathManager::recordingsFolder();
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QFile::link(disk, folder));
  openPlaying(doorbell());
  ASSERT_TRUE(waitUntil([&] {
    if (button(1)->isEnabled() && !button(1)->isSelected() && !screen->isRecordLampShown()) {
      tap(1);
    }
    return screen->isRecordLampShown();
  }));
  ASSERT_TRUE(waitUntil([&] { return !screen->isRecordLampShown(); }, 60000));
  EXPECT_FALSE(button(1)->isSelected());
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(tips, std::vector<QString>{platform::Strings::get("LiveViewLanguage50")});
  ASSERT_EQ(recordings().size(), 1);
  const auto streams = streamsOf(QDir(folder).filePath(recordings()[0]));
  EXPECT_TRUE(streams.contains(QStringLiteral("h264"))) << streams.join(',').toStdString();
  EXPECT_TRUE(streams.contains(QStringLiteral("aac"))) << streams.join(',').toStdString();

  // Cutting the recording back made some room again: the disk is filled up for the picture.
  QFile filler(QDir(disk).filePath("filler"));
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  const QByteArray block(4096, 'x');
  while (filler.write(block) == block.size()) {
  }
  QDir(PhotosManager::albumPath()).removeRecursively();
  ASSERT_TRUE(QFile::link(disk, PhotosManager::albumPath()));
  platform::UserDefaults::standard().setInteger(PhotosManager::kAccessKey,
                                                PhotosManager::Authorized);
  tap(LiveFuncButtonTypeSnapshot);
  ASSERT_TRUE(waitUntil([&] { return tips.size() == 2; }));
  EXPECT_EQ(tips.back(), platform::Strings::get("LiveViewLanguage52"));
  leave();
}

// With every descriptor of the usual 1,024 in use (as held connections once took them) the live
// view cannot make its relay session's event loop: it says it cannot connect and the app runs
// on; once descriptors are free again, its play button opens the live picture. In a child: a
// failure here ends the whole process.
TEST_F(LiveScreen, WithNoDescriptorLeftItSaysItCannotConnectAndPlaysOnceSomeAreFree) {
  constexpr char kChild[] = "PORCHLIGHT_NO_DESCRIPTOR_LEFT";
  // The undefined-behaviour checks look at an object's type through a pipe the first time they
  // meet the type: with no descriptor left that look fails, and they end the program for a bad
  // object. The thread checks' build and a plain one run this case.
  if (::dlsym(RTLD_DEFAULT, "__ubsan_vptr_type_cache"))
    GTEST_SKIP() << "the type checks need descriptors of their own";
  if (qEnvironmentVariableIsEmpty(kChild)) {
    // Started with posix_spawn: once QProcess has started a child, the thread checks misread
    // this thread's earlier work.
    std::vector<std::string> environment = {std::string(kChild) + "=1"};
    for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
    std::vector<char*> envp;
    for (auto& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = {program.data(), filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    const bool ended = platform::testing::waitOffMain(
        [&] { return ::waitpid(child, &status, WNOHANG) == child; }, 240000);
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child ended with status " << status;
    return;
  }
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit usual = saved;
  usual.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
  std::vector<int> taken;
  size_t takenAtTheFailure = 0;
  const auto giveBack = [&] {
    for (int fd : taken) ::close(fd);
    taken.clear();
    ::setrlimit(RLIMIT_NOFILE, &saved);
  };
  const auto atTheEnd = qScopeGuard(giveBack);
  // The last descriptors go once the token is in, right before the relay session is made, and
  // come back as soon as the try has failed: a thread that Qt starts meanwhile would end the
  // program for want of one (GLib's wake-up pipe).
  QObject::connect(
      &screen->session(), &LiveSession::roadStep, screen.get(),
      [&](RoadStep step) {
        if (step != RoadStep::TokenArrived || takenAtTheFailure) return;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
        EXPECT_EQ(errno, EMFILE);
      },
      Qt::DirectConnection);
  QObject::connect(
      &screen->session(), &LiveSession::phaseChanged, screen.get(),
      [&](LiveSessionPosition position) {
        if (position != LiveSessionPositionFailed || taken.empty()) return;
        takenAtTheFailure = taken.size();
        giveBack();
      },
      Qt::DirectConnection);
  open(doorbell());
  ASSERT_TRUE(waitUntil([&] { return !screen->reports.empty(); }));
  EXPECT_GT(takenAtTheFailure, 0u) << "the try failed before the descriptors were gone";
  EXPECT_EQ(screen->reports[0].title, platform::Strings::get("LiveViewLanguage14"));
  auto* overlay = screen->playBtnView();
  ASSERT_TRUE(waitUntil([&] { return overlay->parentWidget() != nullptr; }));
  EXPECT_EQ(overlay->titleLabel()->text(), platform::Strings::get("LiveViewLanguage14"));

  overlay->clickPlayBtn();
  ASSERT_TRUE(waitForPicture(3));
  EXPECT_TRUE(waitUntil([&] { return !screen->indicatorView()->isAnimating(); }));
  EXPECT_EQ(screen->reports.size(), 1u);
  leave();
}

// The unlock asks first, over the live picture; only a confirmation reaches the lock.
TEST_F(LiveScreen, UnlockDeclinedSendsNothingAndConfirmedSendsOnceAndTips) {
  openPlaying(doorbell());
  // The world keeps what its relay received for the whole run: counted from here.
  const auto unlocksSoFar = [] {
    const auto received = world().relay().received(kDoorbell);
    return std::count_if(received.begin(), received.end(), [](const devsim::DeviceMessage& m) {
      return m.cmd == devlink::CommandCodeUnlock;
    });
  };
  const auto before = unlocksSoFar();
  const auto unlocks = [&] { return unlocksSoFar() - before; };
  const auto ask = [&]() -> ui::AlertController* {
    screen->unlockFunction();  // the unlock button, on doorbells that have a lock
    auto* alert = qobject_cast<ui::AlertController*>(ui::currentViewController());
    if (!alert) return nullptr;
    EXPECT_EQ(alert->title(), platform::Strings::get("LiveViewLanguage35"));
    EXPECT_EQ(alert->modalPresentationStyle(),
              ui::ViewController::ModalPresentationStyle::OverFullScreen);
    return alert;
  };

  auto* declined = ask();
  ASSERT_NE(declined, nullptr);
  ASSERT_EQ(declined->actions().size(), 2u);
  EXPECT_EQ(declined->actions()[0].title, platform::Strings::get("ConfigViewLanguage12"));
  EXPECT_EQ(declined->actions()[1].title, platform::Strings::get("ConfigViewLanguage1"));
  declined->buttonAt(0)->click();
  ASSERT_TRUE(waitUntil([&] { return ui::currentViewController() == screen.get(); }));
  quietFor(1000);  // well past the round trip of the confirmed unlock below
  EXPECT_EQ(unlocks(), 0);
  EXPECT_TRUE(tips.empty());
  EXPECT_TRUE(screen->isVisible()) << "the live screen stays under the question";

  auto* confirmed = ask();
  ASSERT_NE(confirmed, nullptr);
  confirmed->buttonAt(1)->click();
  ASSERT_TRUE(waitUntil([&] { return !tips.empty(); }));
  EXPECT_EQ(tips, std::vector<QString>{platform::Strings::get("LiveViewLanguage7")});
  EXPECT_EQ(unlocks(), 1);
}

// MARK: orientation

TEST_F(LiveScreen, LandscapeFillsTheScreenScaledToTheHeightAndPortraitComesBackFitted) {
  openPlaying(doorbell());
  ASSERT_TRUE(waitUntil([&] { return rotationAllowed(); }));
  DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  EXPECT_TRUE(screen->isLandscape());
  EXPECT_EQ(screen->curInterfaceOrientation(), ui::InterfaceOrientationLandscapeLeft);
  EXPECT_TRUE(navigation().isNavigationBarHidden());
  EXPECT_EQ(screen->size(), QSize(667, 375));
  EXPECT_EQ(screen->videoView()->geometry(), screen->rect()) << "full screen";
  EXPECT_TRUE(screen->bottomView()->isHidden());
  EXPECT_EQ(screen->playEaglView()->height(), 375) << "scaled to the height";
  EXPECT_NEAR(screen->playEaglView()->width(), 667, 1);

  DeviceOrientation::setOrientation(ui::InterfaceOrientationPortraitUpsideDown);
  EXPECT_EQ(screen->curInterfaceOrientation(), ui::InterfaceOrientationLandscapeLeft) << "ignored";

  DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
  EXPECT_FALSE(screen->isLandscape());
  EXPECT_FALSE(navigation().isNavigationBarHidden());
  EXPECT_EQ(screen->videoView()->height(), qRound(screen->verticalVideoFrame().height()));
  EXPECT_EQ(screen->videoView()->width(), 375);
  EXPECT_EQ(screen->playEaglView()->width(), 375) << "fitted to the width";
  EXPECT_FALSE(screen->bottomView()->isHidden());
  EXPECT_EQ(screen->bottomView()->height(), 50) << "the bar it had before the turn";
}

TEST_F(LiveScreen, LeavingInLandscapeLeavesPortraitWithRotationForbidden) {
  openPlaying(doorbell());
  ASSERT_TRUE(waitUntil([&] { return rotationAllowed(); }));
  DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeRight);
  ASSERT_TRUE(screen->isLandscape());
  leave();
  EXPECT_EQ(DeviceOrientation::statusBarOrientation(), ui::InterfaceOrientationPortrait);
  EXPECT_EQ(navigation().size(), QSize(375, 667));
  EXPECT_FALSE(navigation().isNavigationBarHidden());
  EXPECT_FALSE(rotationAllowed());
  DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  EXPECT_EQ(navigation().size(), QSize(375, 667)) << "the list stays in portrait";
}

// Rotation comes a second after the first picture unless the screen left meanwhile or a doorbell
// call rings: the call holds portrait until it is declined or answered.
TEST_F(LiveScreen, RotationStaysForbiddenWhenTheScreenLeavesOrACallRingsAroundThePicture) {
  const auto ring = [&] {  // as the app rings a push during the live view
    platform::Application::shared().setAllowRotation(false);
    screen->rotationPortrait();
    CallView::show({}, QStringLiteral("Porch"), {}, {});
    ASSERT_TRUE(waitUntil([] { return CallView::instance()->isOnScreen(); }));
  };
  struct Case {
    const char* name;
    bool ringsFirst;
    std::function<void()> withinTheSecond;
  };
  const Case cases[] = {
      {"left within the second", false, [&] { leave(); }},
      {"a call rings within the second", false, ring},
      {"the picture comes while a call rings", true, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ringsFirst) ring();
    // Acts in the turn right behind the screen's own handling of the first picture: however slow
    // the machine, the second after it has not passed yet.
    bool acted = false;
    QMetaObject::Connection first;
    first = QObject::connect(&screen->session(), &LiveSession::pictureShown, screen.get(), [&] {
      QObject::disconnect(first);
      EXPECT_FALSE(rotationAllowed());
      c.withinTheSecond();
      acted = true;
    });
    open(doorbell());
    ASSERT_TRUE(waitUntil([&] { return acted; }, 30000));
    quietFor(3000);  // three times the second after which the picture allows rotation
    EXPECT_FALSE(rotationAllowed());
    CallView::hidden();
    if (navigation().topViewController() == screen.get()) leave();
  }
}

TEST_F(LiveScreen, ABannerWaitsForTheTurnAndARepeatedDidChangeEndsTheWait) {
  openPlaying(doorbell());
  auto& center = platform::NotificationCenter::defaultCenter();
  struct Case {
    const char* name;
    bool acted;  // the did-change turns the interface
  };
  // A turn, then a did-change for the orientation already in place.
  for (const Case c : {Case{"turn", true}, Case{"repeated", false}}) {
    banners->shown.clear();
    center.post(DeviceOrientation::kWillChangeStatusBarOrientationNotification);
    EXPECT_TRUE(screen->isWillChangeOrientation());
    screen->showTopAlertView(QString::fromLatin1(c.name), QStringLiteral("detail"));
    quietFor(600);  // three steps of the 200 ms wait
    EXPECT_TRUE(banners->shown.empty()) << c.name;
    if (c.acted) {
      platform::Application::shared().setAllowRotation(true);
      DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
    } else {
      center.post(DeviceOrientation::kDidChangeStatusBarOrientationNotification);
    }
    EXPECT_FALSE(screen->isWillChangeOrientation());
    ASSERT_TRUE(waitUntil([&] { return !banners->shown.empty(); }, 5000)) << c.name;
    EXPECT_EQ(banners->shown[0].title, QString::fromLatin1(c.name));
  }
  // An announced turn that never completes holds the banner a second at most.
  banners->shown.clear();
  center.post(DeviceOrientation::kWillChangeStatusBarOrientationNotification);
  screen->showTopAlertView(QStringLiteral("late"), QString());
  ASSERT_TRUE(waitUntil([&] { return !banners->shown.empty(); }, 5000));
  // Tapping it leaves the live view through the banner.
  banners->shown[0].click();
  EXPECT_TRUE(screen->isClickPushNoti());
  EXPECT_TRUE(waitUntilIdle());
  EXPECT_NE(navigation().topViewController(), screen.get());
}

TEST_F(LiveScreen, WillResignActiveLeavesTheLiveView) {
  openPlaying(doorbell());
  platform::NotificationCenter::defaultCenter().post(
      platform::Application::kWillResignActiveNotification);
  EXPECT_TRUE(screen->isClickBackBtn());
  EXPECT_TRUE(waitUntilIdle());
  EXPECT_NE(navigation().topViewController(), screen.get());
}

// MARK: switching to a calling device

TEST_F(LiveScreen, ASwitchFromAnyStateShowsTheSecondDeviceAndClosesTheFirst) {
  const auto second = secondDoorbell();
  world().devices().find(kSecondDoorbell)->setResolution(2);
  enum class From { Idle, Loading, Recording, Talking, Playback, Reconnect };
  struct Case {
    const char* name;
    From from;
  };
  const Case cases[] = {{"idle", From::Idle},           {"loading", From::Loading},
                        {"recording", From::Recording}, {"talking", From::Talking},
                        {"playback", From::Playback},   {"reconnect", From::Reconnect}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList filesBefore = recordings();
    if (c.from == From::Idle) {
      world().cloudDevices().setTokenDelay(kDoorbell, 3000);
      open(doorbell());
    } else if (c.from == From::Loading) {
      auto switches = world().relay().switches(kDoorbell);
      switches.p2pReady = false;
      world().relay().setSwitches(kDoorbell, switches);
      open(doorbell());
      // The stream is answered, and no P2P link follows.
      ASSERT_TRUE(waitUntil([&] { return position() == LiveSessionPositionType22Received; }));
    } else {
      openPlaying(doorbell());
    }
    if (c.from == From::Recording) {
      ASSERT_TRUE(waitUntil([&] {
        if (button(1)->isEnabled() && !button(1)->isSelected() && !screen->isRecordLampShown()) {
          tap(1);
        }
        return screen->isRecordLampShown();
      }));
      ASSERT_TRUE(waitForPicture(70));  // two key frames: a whole file
    } else if (c.from == From::Talking) {
      tap(3);
      ASSERT_TRUE(waitUntil([&] { return audioUnit().recFlag(); }));
    } else if (c.from == From::Playback) {
      screen->setIsPlayback(true);
    } else if (c.from == From::Reconnect) {
      world().cloudDevices().setTokenDelay(kDoorbell, 3000);
      world().relay().drop(kDoorbell);
      ASSERT_TRUE(waitUntil([&] { return screen->isReconnect(); }));
    }
    const int secondRegistrations = world().relay().registrations(kSecondDoorbell);
    const int64_t pictures = screen->picturesShown();
    screen->answerNewIncoming(second);
    EXPECT_EQ(screen->title(), QStringLiteral("Back door"));
    EXPECT_TRUE(screen->indicatorView()->isAnimating());
    ASSERT_TRUE(waitUntil(
        [&] { return world().relay().registrations(kSecondDoorbell) > secondRegistrations; }));
    ASSERT_TRUE(waitUntil(
        [&] {
          return screen->picturesShown() > pictures + 3 && !screen->indicatorView()->isAnimating();
        },
        30000))
        << "pictures since the switch " << screen->picturesShown() - pictures << ", indicator "
        << (screen->indicatorView()->isAnimating() ? "running" : "stopped") << ", position "
        << position();
    EXPECT_FALSE(screen->isPlayback());
    // The second device is asked for its own resolution, whenever its session comes up.
    EXPECT_TRUE(waitUntil([&] {
      return !screen->resolutionView()->isHidden() &&
             screen->resolutionView()->titleButton()->title() ==
                 platform::Strings::get("LiveViewLanguage31");
    }));
    EXPECT_FALSE(audioUnit().recFlag()) << "capture off";
    EXPECT_FALSE(screen->isRecordLampShown());
    if (c.from == From::Recording) {
      EXPECT_EQ(recordings().size(), filesBefore.size() + 1) << "the file is kept";
    }
    // The first device's relay session is gone, its stream stopped and, where it was asked
    // for, told to stop.
    EXPECT_TRUE(waitUntil([&] {
      return !world().relay().sendMessage(kDoorbell, devlink::CommandCodeGetBatteryReply, {50});
    }));
    if (c.from != From::Idle && c.from != From::Reconnect) {
      EXPECT_FALSE(world().p2pDevice(kDoorbell)->streamer()->streaming());
      const auto received = world().relay().received(kDoorbell);
      ASSERT_GE(received.size(), 2u);
      EXPECT_EQ(received[received.size() - 2].cmd, devlink::CommandCodeSetTimeZone);
      EXPECT_EQ(received.back().cmd, devlink::CommandCodeStopAV);
    }
    // Fitted to the second device's decoded picture, not to the area's points.
    ASSERT_TRUE(waitUntil([&] { return screen->verticalVideoFrame().height() > 0; }));
    EXPECT_FLOAT_EQ(float(screen->verticalVideoFrame().height()), 210.9375f);
    world().cloudDevices().setTokenDelay(kDoorbell, 0);
    world().relay().setSwitches(kDoorbell, {});
    leave();
  }
  world().devices().find(kSecondDoorbell)->setResolution(1);
}

}  // namespace
}  // namespace live::testing
