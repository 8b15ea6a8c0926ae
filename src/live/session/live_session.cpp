/*
 * Runs one live view from the token to picture and sound: the token's arrival leads to the wait
 * for an earlier session, then to the relay connect, and the relay's P2P-ready message to the P2P
 * connect, whose success starts the read loop. State stays on main. Slow work goes to the engines'
 * P2P and audio queues, and the connect's outcome comes back through the main queue with a weak
 * pointer and an attempt number, so an abandoned attempt falls away. Phase changes are signalled
 * synchronously, which is why leaving() is tested again after them. Teardown ends the loops before
 * it closes the links.
 */
#include "live/session/live_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <vector>

#include "live/session/live_engines.h"
#include "live/session/live_link_type.h"
#include "live/session/live_sound_endpoint.h"
#include "media/g711.h"
#include "media/my_recoder.h"
#include "platform/audio_session.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "wire/command.h"

namespace live {
namespace {

constexpr int kEarlierSessionCheckMs = 200;
constexpr int kRegisterRefusedReportMs = 2000;
constexpr int kALaw = 0;
// Compared for equality with the loops' block count, so a block with a lower or higher count
// starts nothing.
constexpr int kPlayFromBlock = 3;
// The text of a token reply that cannot be used.
constexpr const char* kTokenDataError = "MIMETypeError";

// Both ends count: between(2, 5, 5) is true.
bool between(int low, int value, int high) { return low <= value && value <= high; }

// The steady clock keeps the distance between two steps right even when the wall clock is set.
qint64 steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::shared_ptr<LiveSession> LiveSession::create(std::shared_ptr<LiveEngines> engines,
                                                 LiveSessionDevice& device, PictureSink& pictures) {
  // make_shared cannot reach the private constructor. Shared ownership from the start is what
  // weak_from_this and shared_from_this depend on.
  return std::shared_ptr<LiveSession>(new LiveSession(std::move(engines), device, pictures));
}

// loops_ is given a reference to historyPlayback_, which is constructed after it, so the loops'
// constructor can do no more than keep that reference.
LiveSession::LiveSession(std::shared_ptr<LiveEngines> engines, LiveSessionDevice& device,
                         PictureSink& pictures)
    : enginesHeld_(std::move(engines)),
      engines_(*enginesHeld_),
      device_(device),
      pictures_(pictures),
      soundEndpoint_(std::make_shared<LiveSoundEndpoint>(*this)),
      loops_(std::make_unique<LiveStreamLoops>(engines_, static_cast<LiveStreamReports&>(*this),
                                               pictures, historyPlayback_)) {
  engines_.add(this);
}

LiveSession::~LiveSession() {
  engines_.remove(this);
  // The P2P output callback shares the endpoint and may keep it longer than this session, so it is
  // closed while the session is still whole.
  soundEndpoint_->close();
  // Members are destroyed from the last one up, beginning with historyPlayback_, which the loops
  // use. They must have ended by then.
  endLoops();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LiveSession::setPosition(LiveSessionPosition position) {
  // The engines get the phase first, so a listener that asks them finds the new one. A directly
  // connected listener runs inside this call and may stop the session.
  engines_.setPosition(position);
  emit phaseChanged(position);
}

// MARK: the screen's appearance

void LiveSession::start() {
  state_.isWillDisAppear = false;
  state_.isClickBackBtn = false;
  state_.isTransfer = false;
  // Worked out from the flags above: with both cleared, the loops hear that frames are wanted
  // again.
  publishLeaving();
  state_.linkType.reset();
  loops_->setPlayAudioCount(0);
  loadData();
  addAudioSessionNotification();
}

// Nothing is closed here. From now on leaving() is true, so replies and outcomes still on their
// way are ignored and no frames are wanted, while loops and links stay until stop().
void LiveSession::leave() {
  state_.isClickBackBtn = true;
  publishLeaving();
}

void LiveSession::stop() {
  state_.isWillDisAppear = true;
  // Published before the join, so that the loops already see that frames are unwanted while they
  // are being ended.
  publishLeaving();
  state_.isReconnect = false;
  state_.isStartDisplay = false;
  endLoops();
  // Raising both numbers makes a token reply or a connect outcome still on its way out of date.
  ++state_.tokenAttempt;
  ++state_.p2pAttempt;
  // Comes before end(), because it sends its last commands through the relay manager, which end()
  // closes.
  disconnectSever();
  end();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LiveSession::endForExit() {
  state_.isWillDisAppear = true;
  publishLeaving();
  soundEndpoint_->close();
  endLoops();
  // A recording under way keeps what was gathered.
  if (avDataCodec_ && avDataCodec_->isRecording()) avDataCodec_->stopRecord();
  // The delegate goes first, so that closing the relay is not reported back to this session.
  // severManager() makes a manager when there is none, so no null test is needed.
  severManager()->setDelegate({});
  severManager()->close();
  severManager()->disconnectSever();
  closeP2P();
}

// MARK: A. opening

void LiveSession::passStep(RoadStep step, qint64 steadyNs) {
  // A step of value 3 takes the bit 8. Values have to stay below 32 to fit the mask.
  const uint32_t bit = 1u << uint32_t(step);
  // A cheap way out for steps already passed. When two threads arrive together, the fetch_or below
  // decides: only the one that finds the bit unset emits.
  if (roadStepsPassed_.load(std::memory_order_relaxed) & bit) return;
  if (roadStepsPassed_.fetch_or(bit) & bit) return;
  // Zero stands for now. Callers pass a time when the step happened earlier than it is told.
  emit roadStep(step, steadyNs ? steadyNs : steadyNowNs());
}

void LiveSession::loadData() {
  // Raised before the test of the uid, so an earlier request is out of date even when no new one
  // is made.
  const uint64_t attempt = ++state_.tokenAttempt;
  if (device_.deviceUid().isEmpty()) return;
  // A new road begins, so each step can be told once more. This must come before the first
  // passStep.
  roadStepsPassed_ = 0;
  passStep(RoadStep::TokenRequested);
  std::weak_ptr<LiveSession> weak = weak_from_this();
  // The completion comes on main; an attempt left behind is told by its number.
  device_.requestDeviceAccessToken(
      [weak, attempt](bool success, const std::optional<QString>& text) {
        if (auto session = weak.lock()) session->tokenArrived(attempt, success, text);
      });
}

void LiveSession::tokenArrived(uint64_t attempt, bool success, const std::optional<QString>& text) {
  // If request 4 is answered after a reconnect has made request 5, the reply carries 4 and is
  // dropped.
  if (attempt != state_.tokenAttempt) {
    DLOG("token reply of an earlier attempt for %s dropped", qUtf8Printable(device_.deviceUid()));
    return;
  }
  if (leaving()) return;
  passStep(RoadStep::TokenArrived);
  if (!text) {
    showTips(platform::Strings::get("LiveViewLanguage36"), std::nullopt, true);
    return;
  }
  if (*text == QLatin1String(kTokenDataError)) {
    showTips(platform::Strings::get("LiveViewLanguage38"), std::nullopt, true);
    return;
  }
  // Going on needs a success and a text equal to the record's token, since connectSever takes the
  // token from the record and not from this reply.
  if (!success || *text != device_.deviceAccessToken()) {
    showTips(*text, std::nullopt, true);
    return;
  }
  waitForEarlierSession(attempt);
}

void LiveSession::waitForEarlierSession(uint64_t attempt) {
  // Tested on each round, so the polling ends with stop(), with leave() or with a newer token
  // request.
  if (attempt != state_.tokenAttempt || leaving()) return;
  if (engines_.earlierSessionRuns()) {
    // Checked again from the main queue, never by holding the thread the replies come on.
    std::weak_ptr<LiveSession> weak = weak_from_this();
    platform::MainQueue::after(kEarlierSessionCheckMs, [weak, attempt] {
      if (auto session = weak.lock()) session->waitForEarlierSession(attempt);
    });
    return;
  }
  // Has to come before connectSever, whose displayVideo hands avDataCodec_ to the display loop
  // without making it.
  initP2PAndDCodec();
  connectSever();
}

void LiveSession::connectSever() {
  const QString uid = device_.deviceUid();
  if (leaving() || uid.isEmpty()) return;
  passStep(RoadStep::RelayConnecting);
  if (severManager()->connectSever(uid.toStdString(), device_.deviceAccessToken().toStdString(),
                                   true) < 0) {
    // Nothing was started, so no report follows: the screen offers the next try.
    fail("LiveViewLanguage14");
    return;
  }
  setPosition(LiveSessionPositionRelayConnecting);
  // Whoever hears of a phase may leave at once: nothing is started after the teardown.
  if (leaving()) return;
  severManager()->setDelegate(
      std::static_pointer_cast<devlink::LiveRoomConnectSeverManagerDelegate>(shared_from_this()));
  // Starts display and sound before the relay has answered. After a reconnect it does nothing, as
  // isStartDisplay is still set.
  displayVideo();
}

void LiveSession::didConnectToSever() {
  if (leaving()) return;
  passStep(RoadStep::RelayRegistered);
  setPosition(LiveSessionPositionRelayConnected);
  if (leaving()) return;
  // The stream is asked for at registration, without waiting for the P2P link.
  severManager()->startRevVideoAndAudioData();
  setPosition(LiveSessionPositionStreamRequested);
  // Keeps the ticks from replacing the report below with the kind of an old P2P link.
  state_.p2pLinked = false;
  reportLinkType(LiveLinkTypeRelayRegistered);
  emit relayRegistered();
}

// MARK: B. the relay's session messages and the device's replies

void LiveSession::didRevData(const uint8_t* data, int len, int type) {
  // Null data or a negative length becomes an empty span, so the handlers need only test for
  // empty.
  const std::span<const uint8_t> payload(data, data ? size_t(std::max(len, 0)) : 0);
  switch (type) {
    case devlink::CommandCodeP2PReady:
      passStep(RoadStep::P2PReady);
      // A link that is already up just has its phase put back. Otherwise a connect starts only if
      // none is under way or done, so a repeated message does not start a second one.
      if (state_.p2pOpen && p2pHelper()->P2P_GetType() >= 0) {
        setPosition(LiveSessionPositionP2PConnected);
      } else if (const int position = engines_.position();
                 position != LiveSessionPositionP2PConnecting &&
                 position != LiveSessionPositionP2PConnected) {
        p2pConnect();
      }
      return;
    case devlink::CommandCodeStartAVAnswer:
      passStep(RoadStep::StreamAnswered);
      setPosition(LiveSessionPositionType22Received);
      return;
    case devlink::CommandCodeDeviceBusy:
      deviceBusy(payload);
      return;
    default:
      deviceReply(type, payload);
  }
}

void LiveSession::deviceBusy(std::span<const uint8_t> payload) {
  // {"username":"Ann"} puts Ann in place of %@. A payload that is no JSON object, or has no such
  // string, leaves the place empty.
  const auto json = QJsonDocument::fromJson(
      QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size())));
  const auto name = json.object().value(QStringLiteral("username"));
  // The name is an argument of the text, never read as a format itself.
  QString text = platform::Strings::get("LiveViewLanguage6");
  text.replace(QStringLiteral("%@"), name.isString() ? name.toString() : QString());
  showTips(text, QString(), false);
}

void LiveSession::deviceReply(int type, std::span<const uint8_t> payload) {
  // A copy, so receivers may keep the bytes after the relay's buffer is gone.
  const QByteArray bytes(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size()));
  switch (type) {
    case devlink::CommandCodeGetBatteryReply:
      // An empty battery reply is taken as low power. The flag is set before the signal, so a
      // listener reading isLowPower() gets the new value.
      state_.isLowPower = payload.empty();
      emit batteryReply(bytes);
      if (payload.empty()) {
        showTips(platform::Strings::get("LiveViewLanguage41"),
                 platform::Strings::get("LiveViewLanguage42"), false);
      }
      return;
    case devlink::CommandCodeGetPlaybackListReply:
      emit playbackListReply(bytes);
      return;
    case devlink::CommandCodeStartPlaybackReply:
      historyPlayback_.playAnswered();
      emit playbackStartReply(int(payload.size()));
      return;
    case devlink::CommandCodeStopPlaybackReply:
      emit playbackStopReply(bytes);
      return;
    case devlink::CommandCodeGetResolutionReply:
      emit resolutionReply(bytes);
      return;
    default:
      return;  // 8, 103, 135 and what the live view does not know
  }
}

void LiveSession::didUnlockedWithType(bool unlocked) { emit unlockReply(unlocked); }

// MARK: C. P2P connect

void LiveSession::p2pConnect() {
  setPosition(LiveSessionPositionP2PConnecting);
  if (leaving()) return;
  emit p2pConnecting();
  reportLinkType(LiveLinkTypeP2PConnecting);
  // Cleared before the connect is queued, ahead of any data the new link can bring.
  loops_->clearParser();
  const uint64_t attempt = ++state_.p2pAttempt;
  std::weak_ptr<LiveSession> weak = weak_from_this();
  // The block takes the uid and the helper with it, as device and state belong to main. Its share
  // of the helper keeps that alive through the connect even if the session goes.
  engines_.p2pQueue.async(
      [weak, helper = p2pHelper(), uid = device_.deviceUid().toStdString(), attempt] {
        const qint64 started = steadyNowNs();
        const int result = helper->P2P_Connect(uid);
        // The return time is taken while this block is made, on the P2P queue, so a busy main
        // thread does not lengthen the measured connect.
        platform::MainQueue::async([weak, attempt, result, started, returned = steadyNowNs()] {
          if (auto session = weak.lock()) {
            session->p2pConnectedWith(attempt, result, started, returned);
          }
        });
      });
}

void LiveSession::p2pConnectedWith(uint64_t attempt, int result, qint64 startedNs,
                                   qint64 returnedNs) {
  // closeP2P raises the number and queues its close behind the connect on the same serial queue,
  // so a connect it overtook is closed there.
  if (attempt != state_.p2pAttempt) {
    DLOG("outcome %d of an earlier P2P connect dropped", result);
    return;
  }
  if (leaving()) return;
  if (result < 0) {
    showTips(platform::Strings::get("LiveViewLanguage24"), std::nullopt, false);
    return;
  }
  // Both steps are told only now, with the times measured on the P2P queue. A failed connect tells
  // neither.
  passStep(RoadStep::P2PConnecting, startedNs);
  passStep(RoadStep::P2PConnected, returnedNs);
  setPosition(LiveSessionPositionP2PConnected);
  if (leaving()) return;
  state_.p2pOpen = true;
  state_.isReconnect = false;
  state_.p2pLinked = true;
  reportLinkType(p2pHelper()->P2P_GetType());
  emit p2pConnected();
  // The flag guards against starting the read loop a second time. endLoops and a reconnect clear
  // it.
  if (state_.isReadP2P) return;
  state_.isReadP2P = true;
  loops_->startReading(p2pHelper());
}

// The destructor calls this again after stop() or endForExit(), so it has to bear being called
// when the loops have already ended.
void LiveSession::endLoops() {
  state_.isReadP2P = false;
  loops_->endLoops();
  historyPlayback_.endFrames();
}

void LiveSession::closeP2P() {
  // The number and the flag change at once on main, while the close waits its turn behind a
  // running connect. The block holds the helper, so the close does not need the session.
  ++state_.p2pAttempt;
  state_.p2pOpen = false;
  engines_.p2pQueue.async([helper = p2pHelper()] { helper->P2P_Close(); });
}

// MARK: D. relay errors

void LiveSession::fail(const char* report) {
  setPosition(LiveSessionPositionFailed);
  // The prompt's reconnect must be able to start one.
  state_.isReconnect = false;
  // The report is a key of the string table. It is null when the caller shows its own text later,
  // as for a refused registration.
  if (report) showTips(platform::Strings::get(report), std::nullopt, false);
}

// Called from within a relay event. The reconnect closes the manager that events come from, so it
// is left to a later turn of the main queue, where playback is judged afresh.
void LiveSession::reconnectLater() {
  std::weak_ptr<LiveSession> weak = weak_from_this();
  platform::MainQueue::async([weak] {
    auto session = weak.lock();
    if (session && !session->isPlayback()) session->reconnectFormLoadData();
  });
}

void LiveSession::hadDisconnectToSeverWithErrorType(int type) {
  // One reading serves the whole decision, as fail() changes the phase on the way.
  const int position = engines_.position();
  DLOG("hadDisconnectToSeverWithErrorType %d at %d", type, position);
  switch (type) {
    case devlink::RelayEventRegisterRefused: {
      // At position 3 a refusal is ignored unless a reconnect is under way; at position 6 it fails
      // the session.
      if (between(2, position, 5) && !state_.isReconnect) return;
      fail(nullptr);
      std::weak_ptr<LiveSession> weak = weak_from_this();
      // Shown after two seconds, and only if the phase is still Failed and the user has not left,
      // so a session that has moved on in the meantime shows nothing.
      platform::MainQueue::after(kRegisterRefusedReportMs, [weak] {
        auto session = weak.lock();
        if (session && session->engines_.position() == LiveSessionPositionFailed &&
            !session->leaving()) {
          session->showTips(platform::Strings::get("LiveViewLanguage12"), std::nullopt, false);
        }
      });
      return;
    }
    case devlink::RelayEventIOError:
      if (position == LiveSessionPositionFailed || position == LiveSessionPositionEnded) return;
      // The user is leaving or a transfer is on, so the phase changes without a tip.
      if (state_.isClickBackBtn || state_.isTransfer) {
        setPosition(LiveSessionPositionFailed);
        return;
      }
      // Only the current session's end reaches here: while opening it is a real drop too.
      if (state_.isReconnect || between(1, position, 5)) {
        fail("LiveViewLanguage13");
        return;
      }
      // Reached, for example, at position 6 with no reconnect under way: the drop is mended
      // without a tip. At position 3 it would have failed above.
      reconnectLater();
      return;
    case devlink::RelayEventConnectFailed:
      fail("LiveViewLanguage14");
      return;
    case devlink::CommandCodeSessionEnded:
      // Goes through the audio queue to keep its order with starts queued earlier. The phase stays
      // as it is.
      engines_.audioQueue.async([&unit = engines_.audioUnit()] { unit.stopPlay(); });
      return;
    case devlink::CommandCodeSessionReset:
      // The other way round from an I/O error: a reset at position 3 reconnects, one at position 6
      // fails.
      if (between(1, position, 5) && !state_.isReconnect) {
        reconnectLater();
      } else {
        fail("LiveViewLanguage43");
      }
      return;
    default:
      fail("LiveViewLanguage13");
  }
}

// MARK: E. reconnect

void LiveSession::reconnectFormLoadData() {
  // isReconnect stays set until the P2P connect succeeds, fail() runs or the session stops, so
  // further drops in between do not start a second reconnect.
  if (state_.isReconnect || isPlayback() || state_.isClickBackBtn || state_.isWillDisAppear) {
    DLOG("reconnect refused: isReconnect %d isPlayback %d isClickBackBtn %d isWillDisAppear %d",
         int(state_.isReconnect), int(isPlayback()), int(state_.isClickBackBtn),
         int(state_.isWillDisAppear));
    return;
  }
  emit reconnecting();
  state_.isReconnect = true;
  state_.isReadP2P = false;
  loops_->stopReading();
  closeP2P();
  // Its last commands need the manager open, so the delegate and the manager go only after it.
  disconnectSever();
  severManager()->setDelegate({});
  severManager()->close();
  // The phase is shared by all sessions on the engines. Without Idle here, waitForEarlierSession
  // could take this session's own last phase for an earlier session and keep waiting.
  setPosition(LiveSessionPositionIdle);
  loadData();
}

void LiveSession::reloadForNewDevice() {
  // Reconnect and playback are cleared first because reconnectFormLoadData refuses while either is
  // on. It still refuses once the user is leaving.
  state_.isReconnect = false;
  setIsPlayback(false);
  engines_.audioQueue.async([&unit = engines_.audioUnit()] { unit.stopRecod(); });
  loops_->dropVideoFrames();
  reconnectFormLoadData();
}

// MARK: F. teardown

void LiveSession::disconnectSever() {
  auto manager = severManager();
  if (manager->isConnected()) {
    manager->sendDataWithCmd(devlink::CommandCodeSetTimeZone, {});
    manager->stopRevVideoAndAudioData();
  }
  // Phases before RelayConnecting have no relay session to end, so they are left unchanged and
  // nothing is signalled.
  if (engines_.position() >= LiveSessionPositionRelayConnecting) {
    setPosition(LiveSessionPositionDisconnecting);
    manager->disconnectSever();
    setPosition(LiveSessionPositionDisconnected);
  }
}

void LiveSession::end() {
  if (engines_.position() == LiveSessionPositionEnded) return;
  stopTask();
  // Comes last, as Ended lets a waiting session go on. The close and the audio stop are queued by
  // then, so the next session's connect and start run behind them on the same queues.
  setPosition(LiveSessionPositionEnded);
}

void LiveSession::stopTask() {
  closeP2P();
  severManager()->setDelegate({});
  severManager()->close();
  pictures_.drawCleanView();
  // The block refers to the engines' audio unit and not to the session, so it can run after the
  // session has gone. The engines drain this queue before they let the unit go.
  engines_.audioQueue.async([&unit = engines_.audioUnit()] {
    unit.stopPlay();
    unit.stopRecod();
    unit.stopAudioUnit();
    unit.setDelegate({});
  });
}

void LiveSession::showTips(const QString& title, const std::optional<QString>& message,
                           bool getTokenError) {
  DLOG("showTips %s", qUtf8Printable(title));
  std::weak_ptr<LiveSession> weak = weak_from_this();
  // Queued even when called on main, so receivers do not run in the middle of the failing step. A
  // session gone by then tells nothing.
  platform::MainQueue::async([weak, title, message, getTokenError] {
    if (auto session = weak.lock()) emit session->failed(title, message, getTokenError);
  });
}

// MARK: G. the tick

void LiveSession::updateOncePerSecond() {
  auto [video, audio] = loops_->takeByteCounts();
  // A stopped playback still sees the device's late blocks; they are no speed of its own.
  if (isPlayback() && historyPlayback_.playbackState() == HistoryPlaybackMode::kStopped) {
    video = audio = 0;
  }
  emit speedMeasured(video, audio);
  loops_->clampCounts();
  // Signalled only when the answer differs from the last one told, not at every tick.
  if (const bool lost = engines_.audioUnit().soundServerLost(); lost != state_.soundServerLost) {
    state_.soundServerLost = lost;
    emit soundServerLost(lost);
  }
  if (state_.isReconnect || !state_.p2pLinked) return;
  // With kind 1 remembered, a 2 is reported once and then matches. An empty linkType differs from
  // every number, so it is reported too.
  if (const int type = p2pHelper()->P2P_GetType(); type != state_.linkType) reportLinkType(type);
}

int LiveSession::p2pLinkType() const {
  // linkType also holds the states before a link, such as 10087 while connecting. The two flags
  // keep those from being given as a P2P kind.
  if (!state_.p2pOpen || !state_.p2pLinked || !state_.linkType) return -1;
  return *state_.linkType;
}

void LiveSession::resumeLive() {
  if (p2pHelper()->P2P_GetType() < 0) {
    reconnectFormLoadData();
  } else {
    severManager()->startRevVideoAndAudioData();
  }
}

bool LiveSession::startRecord(const std::function<void(bool)>& done,
                              std::function<void(media::RecordingFault)> failed,
                              std::function<void()> began) {
  const auto codec = avDataCodec();
  // The codec answers nothing while it records or before it has a recorder.
  if (codec->isRecording() || !codec->hasMP4Converter()) {
    DLOG("no recording started: %s",
         codec->isRecording() ? "one runs" : "the recorder is not made yet");
    return false;
  }
  codec->startRecord(done, std::move(failed), std::move(began));
  return true;
}

void LiveSession::stopRecord() { avDataCodec()->stopRecord(); }

bool LiveSession::isRecording() { return avDataCodec()->isRecording(); }

// Reads the member itself, as a const method cannot make the codec, and gives zero before there is
// one.
std::chrono::microseconds LiveSession::recordedLength() const {
  return avDataCodec_ ? avDataCodec_->recordedLength() : std::chrono::microseconds(0);
}

void LiveSession::reportLinkType(int linkType) {
  // Stored before the signal, so a listener that calls p2pLinkType() gets the new kind and the
  // next tick compares with it.
  state_.linkType = linkType;
  emit linkTypeChanged(linkType);
}

// MARK: objects

std::shared_ptr<devlink::LiveRoomConnectSeverManager> LiveSession::severManager() {
  // Made on first use without a lock, so this belongs to the main thread. The same manager is kept
  // through reconnects.
  if (!severManager_) {
    severManager_ = std::make_shared<devlink::LiveRoomConnectSeverManager>(engines_.relay());
  }
  return severManager_;
}

std::shared_ptr<devlink::P2PHelper> LiveSession::p2pHelper() {
  if (!p2pHelper_) {
    p2pHelper_ = devlink::P2PHelper::create(engines_.p2pLibrary());
    // The callback holds the endpoint and not the session, so the helper does not keep the session
    // alive.
    p2pHelper_->setP2p_Output([endpoint = soundEndpoint_](const char* data, int len, void*) {
      endpoint->rawDatagram(data, len);
    });
  }
  return p2pHelper_;
}

std::shared_ptr<media::AVDataCodec> LiveSession::avDataCodec() {
  if (!avDataCodec_) avDataCodec_ = media::AVDataCodec::create(engines_.codecParts());
  return avDataCodec_;
}

// MARK: the picture path

void LiveSession::initP2PAndDCodec() {
  // Only main makes the parser.
  const bool firstTime = !engines_.m_DeviceProcessDoorBellData;
  // Taken before setUpPipeline, after which the parser exists. The decoders and the recorder are
  // made once for these engines; later sessions and reconnects only reset the decoder.
  if (firstTime) {
    avDataCodec()->initCodec();
    avDataCodec()->initMP4Converter();
    // A-law takes one byte per sample, so this holds 204,800 samples. recordAudioData refuses
    // larger blocks.
    engines_.g711Buf.assign(204'800, 0);
  }
  loops_->setUpPipeline();
  if (!firstTime) avDataCodec()->reInitDecoder();
  p2pHelper()->P2P_Init();
}

void LiveSession::didRevH264Data(const uint8_t* data, int len) {
  loops_->handleVideoFrame(data, len, std::nullopt, false);
}

void LiveSession::displayVideo() {
  // Only stop() clears this flag, so display and audio unit start once per appearance, however
  // often the relay is connected.
  if (state_.isStartDisplay) return;
  state_.isStartDisplay = true;
  loops_->startDisplaying(avDataCodec_);
  startAudioUnit();
}

void LiveSession::pictureDrawn(QSize picture, uint64_t epoch) { emit pictureShown(picture, epoch); }

// MARK: the sound path

void LiveSession::dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs) {
  // Zero passes: the extra element in the buffer below keeps it from being empty.
  if (len < 0) return;
  // One buffer per block, sized from it: the two sources may decode at the same time.
  std::vector<int16_t> pcm(size_t(len) + 1);
  // Each A-law byte becomes one 16-bit sample: 160 bytes give 160 samples, which are the 320 bytes
  // handed to the unit as len * 2.
  media::G711Decoder(pcm.data(), data, len, kALaw);
  const int block = loops_->countAudioBlock(len);
  auto& unit = engines_.audioUnit();
  // After the unit's start, which turns playback off: both go through the audio queue.
  if (block == kPlayFromBlock) engines_.audioQueue.async([&unit] { unit.startPlay(); });
  unit.insertAudioData(reinterpret_cast<const char*>(pcm.data()), len * 2);
  // The copied pointer keeps the codec alive through the call. Without a codec the block is only
  // played.
  if (const auto codec = avDataCodec_) codec->convertPCMToMP4(pcm.data(), len, timeUs);
}

void LiveSession::recordAudioData(const char* data, int len) {
  // 640 bytes are 320 samples; an odd last byte is dropped.
  const int samples = len / 2;
  // Also refuses every block before initP2PAndDCodec has sized the buffer, which is empty until
  // then.
  if (samples <= 0 || size_t(samples) > engines_.g711Buf.size()) return;
  media::G711Encoder(reinterpret_cast<const short*>(data), engines_.g711Buf.data(), samples, kALaw);
  // Reads the member instead of calling p2pHelper(), so the audio thread never makes a helper.
  // Without one the talk is dropped.
  if (const auto helper = p2pHelper_) helper->P2P_Write(engines_.g711Buf.data(), samples);
}

void LiveSession::getPlayBackAudioData(char* data, int* len) {
  *len = media::getOneFrame3(&engines_.audioBufferEx, data);
}

void LiveSession::startAudioUnit() {
  engines_.audioQueue.async([&unit = engines_.audioUnit(),
                             endpoint = std::weak_ptr<media::MyRecoderDelegate>(soundEndpoint_)] {
    platform::AudioSession::setUpForVoice();
    // Set before the start, so the first callback already has a receiver. The pointer is weak, so
    // the unit does not keep the endpoint alive.
    unit.setDelegate(endpoint);
    unit.startAudioUnit();
  });
}

void LiveSession::addAudioSessionNotification() {
  auto& session = platform::AudioSession::sharedInstance();
  session.observeDeviceChanges();
  auto& center = platform::NotificationCenter::defaultCenter();
  using platform::AudioSession;
  // Registered under this session's address, by which stop() and the destructor remove all three
  // observers. The handlers capture nothing of the session.
  center.addObserver(
      this, AudioSession::kInterruptionNotification,
      [](const platform::Notification& note) {
        const int type = note.userInfo.value(AudioSession::kInterruptionTypeKey).toInt();
        DLOG(type == AudioSession::InterruptionBegan ? "Begin Interruption" : "End Interruption");
        // The system may have taken the audio session away during the interruption, so it is set
        // up for voice again at the end; the beginning is only logged.
        if (type == AudioSession::InterruptionEnded) AudioSession::setUpForVoice();
      },
      &session);
  center.addObserver(
      this, AudioSession::kRouteChangeNotification,
      [](const platform::Notification& note) {
        DLOG("route change reason %d",
             note.userInfo.value(AudioSession::kRouteChangeReasonKey).toInt());
      },
      &session);
  center.addObserver(
      this, AudioSession::kMediaServicesWereResetNotification,
      [](const platform::Notification&) { DLOG("media services were reset"); }, &session);
}

}  // namespace live
