/*
 * Gives each live test a signed-in, idle world and a live screen that keeps a record of what it
 * was told. The screen's overrides note a call first and pass it on to the full live screen only
 * while liveScreen is on. PositionLog collects the session's phases by listening to the log. The
 * fixture ties these together: SetUp waits for idle, open pushes the screen, the wait methods poll
 * its pictures or phases, and leave pops it and checks that everything has stopped.
 */
#include "live_fixture.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

#include "platform/dlog.h"
#include "platform/testing/wait.h"

namespace live::testing {

using platform::testing::waitUntil;

void RecordingLiveScreen::showReconnectPlayBtnView(const QString& title,
                                                   const std::optional<QString>& message,
                                                   bool getTokenError) {
  reports.push_back({title, message, getTokenError});
  if (liveScreen) LiveRoomViewController::showReconnectPlayBtnView(title, message, getTokenError);
}

// Only showing is recorded; a hide leaves no entry.
void RecordingLiveScreen::showIndicatorView(bool show) {
  if (show) hooks.push_back("indicator");
  if (liveScreen) LiveRoomViewController::showIndicatorView(show);
}

void RecordingLiveScreen::didConnectToP2P() {
  hooks.push_back("p2p");
  if (liveScreen) LiveRoomViewController::didConnectToP2P();
}

void RecordingLiveScreen::receivedBatteryValue(std::span<const uint8_t> payload) {
  // The empty check comes first because there is no payload[0] to read then. The cast makes the
  // byte signed: 50 gives "battery 50", 0xFF gives "battery -1".
  hooks.push_back(payload.empty() ? "battery empty"
                                  : "battery " + std::to_string(int8_t(payload[0])));
  if (liveScreen) LiveRoomViewController::receivedBatteryValue(payload);
}

void RecordingLiveScreen::receivedUnlockResponse(bool unlocked) {
  hooks.push_back(unlocked ? "unlock 1" : "unlock 0");
  if (liveScreen) LiveRoomViewController::receivedUnlockResponse(unlocked);
}

void RecordingLiveScreen::receivedResolutionValue(std::span<const uint8_t> payload) {
  // Unlike the battery value this byte stays unsigned, so 0xFF would read 255.
  hooks.push_back(payload.empty() ? "resolution empty"
                                  : "resolution " + std::to_string(payload[0]));
  if (liveScreen) LiveRoomViewController::receivedResolutionValue(payload);
}

void RecordingLiveScreen::didConnectToSever() {
  if (liveScreen) {
    LiveRoomViewController::didConnectToSever();
  } else {
    // With the live screen off the base's version still runs, called by name to skip the one in
    // between. The once-per-second and appearance hooks do the same, while willConnectP2P and
    // canRenderLivePicture do nothing then.
    LivingRoomBaseVC::didConnectToSever();
  }
}

void RecordingLiveScreen::willConnectP2P() {
  if (liveScreen) LiveRoomViewController::willConnectP2P();
}

void RecordingLiveScreen::canRenderLivePicture(QSize picture, uint64_t epoch) {
  if (liveScreen) LiveRoomViewController::canRenderLivePicture(picture, epoch);
}

void RecordingLiveScreen::updateOncePerSecond() {
  if (liveScreen) {
    LiveRoomViewController::updateOncePerSecond();
  } else {
    LivingRoomBaseVC::updateOncePerSecond();
  }
}

void RecordingLiveScreen::viewWillAppear(bool animated) {
  if (liveScreen) {
    LiveRoomViewController::viewWillAppear(animated);
  } else {
    LivingRoomBaseVC::viewWillAppear(animated);
  }
}

void RecordingLiveScreen::viewWillDisappear(bool animated) {
  if (liveScreen) {
    LiveRoomViewController::viewWillDisappear(animated);
  } else {
    LivingRoomBaseVC::viewWillDisappear(animated);
  }
}

void RecordingLiveScreen::receivedPlaybackVideoList(std::span<const uint8_t> payload) {
  hooks.push_back("list " + std::to_string(payload.size()));
  if (liveScreen) LiveRoomViewController::receivedPlaybackVideoList(payload);
}

int RecordingLiveScreen::count(const std::string& hook) const {
  // Matches whole entries, so a battery count needs its value, as in "battery 50".
  return int(std::count(hooks.begin(), hooks.end(), hook));
}

PositionLog::PositionLog() {
  platform::setLogSink([this](const std::string& line) {
    static const QRegularExpression position(QStringLiteral("^POSITION \\d+ -> (\\d+)"));
    // The sink echoes each line, so the log can still be read in the test output.
    std::fprintf(stderr, "%s\n", line.c_str());
    const auto match = position.match(QString::fromStdString(line));
    if (match.hasMatch()) {
      // Lines may be logged on a thread other than the one reading the positions.
      std::lock_guard lock(mutex_);
      // Keeps the phase that was entered: "POSITION 3 -> 4" adds 4.
      positions_.push_back(match.captured(1).toInt());
    }
  });
}

// The sink holds a pointer to this object, so it has to go before the object does.
PositionLog::~PositionLog() { platform::setLogSink({}); }

// Returns a copy, which callers can search without holding the lock.
std::vector<int> PositionLog::positions() const {
  std::lock_guard lock(mutex_);
  return positions_;
}

devsim::World& LiveFixture::world() { return liveWorld(); }

void LiveFixture::SetUp() {
  signInDemoUser();
  // The previous test's session is over before this one starts.
  ASSERT_TRUE(waitUntilIdle());
  // The world outlives the case: a resolution a case set would be the next case's picture.
  world().devices().find(kDoorbell)->setResolution(1);
  // Comes after the wait, so nothing recorded during it counts for this case.
  screen->forget();
  navigation();
}

ui::NavigationController& LiveFixture::navigation() { return liveNavigation(); }

void LiveFixture::TearDown() {
  // A case that stopped at a failed assertion is still open and is left here. One that has already
  // left, or never opened, must not pop another screen.
  if (navigation().topViewController() == screen.get()) leave();
}

devices::DeviceModelPtr LiveFixture::doorbell() const { return doorbellModel(); }

// The model is set first because the push makes the screen appear. It returns without waiting for
// a picture; callers add the wait they need.
void LiveFixture::open(const devices::DeviceModelPtr& model) {
  screen->setDevModel(model);
  navigation().pushViewController(screen, false);
}

bool LiveFixture::waitForPicture(int64_t pictures) {
  // Counts from now, not from the start: with 12 pictures shown, asking for 3 waits for 15.
  const int64_t from = screen->picturesShown();
  return waitUntil([&] { return screen->picturesShown() >= from + pictures; }, 30000);
}

bool LiveFixture::waitForStreamRequested() {
  return waitUntil([&] {
    // Searches all phases logged so far, so it also succeeds when the session has already moved
    // past this one.
    const auto positions = log.positions();
    return std::find(positions.begin(), positions.end(), LiveSessionPositionStreamRequested) !=
           positions.end();
  });
}

void LiveFixture::leave() {
  navigation().popViewController(false);
  // On a timeout the message tells what is still running: loops, the phase or the P2P link, for
  // which type -1 means closed.
  EXPECT_TRUE(waitUntilIdle()) << "loops " << screen->runningLoops() << ", phase " << position()
                               << ", P2P "
                               << (screen->p2pHelper()->P2P_GetType() == -1 ? "closed" : "open");
}

bool LiveFixture::waitUntilIdle() { return waitUntilLiveIdle(*screen); }

int LiveFixture::position() const { return engines->position(); }

}  // namespace live::testing
