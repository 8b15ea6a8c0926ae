#include "live/session/live_session.h"

#include <pthread.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <vector>

#include "link/command.h"
#include "live/session/frame_pacer.h"
#include "live/session/live_pipeline.h"
#include "live/session/live_sound_endpoint.h"
#include "live/session/live_stream_reader.h"
#include "media/g711.h"
#include "media/my_recoder.h"
#include "platform/audio_session.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/strings.h"

namespace live {
namespace {

constexpr int kEarlierSessionCheckMs = 200;
constexpr int kRegisterRefusedReportMs = 2000;
// The loops wait for frames, ring space or a stop and are woken by each; the bound only caps a
// wait whose wake-up went astray.
constexpr int kWaitBoundMs = 1000;
constexpr int kMinPictureSide = 100;
constexpr int kFirstPictureDraws = 5;
constexpr int kALaw = 0;
constexpr int kPlayFromBlock = 3;
// The text of a token reply that cannot be used.
constexpr const char* kTokenDataError = "MIMETypeError";

bool between(int low, int value, int high) { return low <= value && value <= high; }

// The parser's frame callback, bound to the session that set the pipeline up last.
struct FrameTarget {
  LiveSession* session;
  void operator()(const unsigned char* data, int len, int type) const {
    session->dealFrame(data, len, type);
  }
};

std::chrono::steady_clock::time_point waitBound() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
}

uint64_t wallClockUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::shared_ptr<LiveSession> LiveSession::create(LiveSessionDevice& device, PictureSink& pictures) {
  return std::shared_ptr<LiveSession>(new LiveSession(device, pictures));
}

LiveSession::LiveSession(LiveSessionDevice& device, PictureSink& pictures)
    : device_(device),
      pictures_(pictures),
      soundEndpoint_(std::make_shared<LiveSoundEndpoint>(*this)) {}

LiveSession::~LiveSession() {
  soundEndpoint_->close();
  endLoops();
  forgetFrameCallback();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void LiveSession::setPosition(LiveSessionPosition position) {
  setLiveSessionPosition(position);
  emit phaseChanged(position);
}

// MARK: the screen's appearance

void LiveSession::start() {
  state_.isWillDisAppear = false;
  state_.isClickBackBtn = false;
  state_.isTransfer = false;
  publishLeaving();
  playAudioCount_ = 0;
  loadData();
  addAudioSessionNotification();
}

void LiveSession::leave() {
  state_.isClickBackBtn = true;
  publishLeaving();
}

void LiveSession::stop() {
  state_.isWillDisAppear = true;
  publishLeaving();
  state_.isReconnect = false;
  state_.isStartDisplay = false;
  endLoops();
  ++state_.tokenAttempt;
  ++state_.p2pAttempt;
  disconnectSever();
  end();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// MARK: A. opening

void LiveSession::loadData() {
  const uint64_t attempt = ++state_.tokenAttempt;
  if (device_.deviceUid().isEmpty()) return;
  std::weak_ptr<LiveSession> weak = weak_from_this();
  // The completion comes on main; an attempt left behind is told by its number.
  device_.requestDeviceAccessToken(
      [weak, attempt](bool success, const std::optional<QString>& text) {
        if (auto session = weak.lock()) session->tokenArrived(attempt, success, text);
      });
}

void LiveSession::tokenArrived(uint64_t attempt, bool success, const std::optional<QString>& text) {
  if (attempt != state_.tokenAttempt) {
    DLOG("token reply of an earlier attempt for %s dropped", qUtf8Printable(device_.deviceUid()));
    return;
  }
  if (leaving()) return;
  if (!text) {
    showTips(platform::Strings::get("LiveViewLanguage36"), std::nullopt, true);
    return;
  }
  if (*text == QLatin1String(kTokenDataError)) {
    showTips(platform::Strings::get("LiveViewLanguage38"), std::nullopt, true);
    return;
  }
  if (!success || *text != device_.deviceAccessToken()) {
    showTips(*text, std::nullopt, true);
    return;
  }
  waitForEarlierSession(attempt);
}

void LiveSession::waitForEarlierSession(uint64_t attempt) {
  if (attempt != state_.tokenAttempt || leaving()) return;
  const int position = liveSessionPosition();
  if (position > LiveSessionPositionRelayConnecting && position != LiveSessionPositionEnded) {
    // Checked again from the main queue, never by holding the thread the replies come on.
    std::weak_ptr<LiveSession> weak = weak_from_this();
    platform::MainQueue::after(kEarlierSessionCheckMs, [weak, attempt] {
      if (auto session = weak.lock()) session->waitForEarlierSession(attempt);
    });
    return;
  }
  initP2PAndDCodec();
  connectSever();
}

void LiveSession::connectSever() {
  const QString uid = device_.deviceUid();
  if (leaving() || uid.isEmpty()) return;
  severManager()->connectSever(uid.toStdString(), device_.deviceAccessToken().toStdString(), true);
  setPosition(LiveSessionPositionRelayConnecting);
  // Whoever hears of a phase may leave at once: nothing is started after the teardown.
  if (leaving()) return;
  severManager()->setDelegate(
      std::static_pointer_cast<devlink::LiveRoomConnectSeverManagerDelegate>(shared_from_this()));
  displayVideo();
}

void LiveSession::didConnectToSever() {
  if (leaving()) return;
  setPosition(LiveSessionPositionRelayConnected);
  if (leaving()) return;
  severManager()->startRevVideoAndAudioData();
  setPosition(LiveSessionPositionStreamRequested);
  emit relayRegistered();
}

// MARK: B. the relay's session messages and the device's replies

void LiveSession::didRevData(const uint8_t* data, int len, int type) {
  const std::span<const uint8_t> payload(data, data ? size_t(std::max(len, 0)) : 0);
  switch (type) {
    case devlink::CommandCodeP2PReady:
      if (state_.p2pOpen && p2pHelper()->P2P_GetType() >= 0) {
        setPosition(LiveSessionPositionP2PConnected);
      } else if (const int position = liveSessionPosition();
                 position != LiveSessionPositionP2PConnecting &&
                 position != LiveSessionPositionP2PConnected) {
        p2pConnect();
      }
      return;
    case devlink::CommandCodeStartAVAnswer:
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
  const auto json = QJsonDocument::fromJson(
      QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size())));
  const auto name = json.object().value(QStringLiteral("username"));
  // The name is an argument of the text, never read as a format itself.
  QString text = platform::Strings::get("LiveViewLanguage6");
  text.replace(QStringLiteral("%@"), name.isString() ? name.toString() : QString());
  showTips(text, QString(), false);
}

void LiveSession::deviceReply(int type, std::span<const uint8_t> payload) {
  const QByteArray bytes(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size()));
  switch (type) {
    case devlink::CommandCodeGetBatteryReply:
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
  {
    auto& pipeline = LivePipeline::shared();
    ++streamGeneration_;
    std::lock_guard lock(pipeline.monitor);
    if (pipeline.m_DeviceProcessDoorBellData) pipeline.m_DeviceProcessDoorBellData->clear();
  }
  const uint64_t attempt = ++state_.p2pAttempt;
  std::weak_ptr<LiveSession> weak = weak_from_this();
  LivePipeline::shared().p2pQueue.async(
      [weak, helper = p2pHelper(), uid = device_.deviceUid().toStdString(), attempt] {
        const int result = helper->P2P_Connect(uid);
        platform::MainQueue::async([weak, attempt, result] {
          if (auto session = weak.lock()) session->p2pConnectedWith(attempt, result);
        });
      });
}

void LiveSession::p2pConnectedWith(uint64_t attempt, int result) {
  if (attempt != state_.p2pAttempt) {
    DLOG("outcome %d of an earlier P2P connect dropped", result);
    return;
  }
  if (leaving()) return;
  if (result < 0) {
    showTips(platform::Strings::get("LiveViewLanguage24"), std::nullopt, false);
    return;
  }
  setPosition(LiveSessionPositionP2PConnected);
  if (leaving()) return;
  state_.p2pOpen = true;
  state_.isReconnect = false;
  emit p2pConnected();
  if (state_.isReadP2P) return;
  state_.isReadP2P = true;
  // The loop of the link before was told to stop at the reconnect; it ends at its next check.
  if (readThread_.joinable()) {
    readThread_.request_stop();
    wakeLoops();
    readThread_.join();
  }
  ++LivePipeline::shared().runningLoops;
  readThread_ = std::jthread([this](std::stop_token stop) {
    readP2PData(stop);
    --LivePipeline::shared().runningLoops;
  });
}

void LiveSession::endLoops() {
  state_.isReadP2P = false;
  readThread_.request_stop();
  displayThread_.request_stop();
  wakeLoops();
  if (readThread_.joinable()) readThread_.join();
  if (displayThread_.joinable()) displayThread_.join();
  historyPlayback_.endFrames();
}

void LiveSession::closeP2P() {
  ++state_.p2pAttempt;
  state_.p2pOpen = false;
  LivePipeline::shared().p2pQueue.async([helper = p2pHelper()] { helper->P2P_Close(); });
}

// MARK: D. relay errors

void LiveSession::fail(const char* report) {
  setPosition(LiveSessionPositionFailed);
  // The prompt's reconnect must be able to start one.
  state_.isReconnect = false;
  if (report) showTips(platform::Strings::get(report), std::nullopt, false);
}

void LiveSession::reconnectLater() {
  std::weak_ptr<LiveSession> weak = weak_from_this();
  platform::MainQueue::async([weak] {
    auto session = weak.lock();
    if (session && !session->isPlayback()) session->reconnectFormLoadData();
  });
}

void LiveSession::hadDisconnectToSeverWithErrorType(int type) {
  const int position = liveSessionPosition();
  DLOG("hadDisconnectToSeverWithErrorType %d at %d", type, position);
  switch (type) {
    case devlink::RelayEventRegisterRefused: {
      if (between(2, position, 5) && !state_.isReconnect) return;
      fail(nullptr);
      std::weak_ptr<LiveSession> weak = weak_from_this();
      platform::MainQueue::after(kRegisterRefusedReportMs, [weak] {
        auto session = weak.lock();
        if (session && liveSessionPosition() == LiveSessionPositionFailed && !session->leaving()) {
          session->showTips(platform::Strings::get("LiveViewLanguage12"), std::nullopt, false);
        }
      });
      return;
    }
    case devlink::RelayEventIOError:
      if (position == LiveSessionPositionFailed || position == LiveSessionPositionEnded) return;
      if (state_.isClickBackBtn || state_.isTransfer) {
        setPosition(LiveSessionPositionFailed);
        return;
      }
      // Only the current session's end reaches here: while opening it is a real drop too.
      if (state_.isReconnect || between(1, position, 5)) {
        fail("LiveViewLanguage13");
        return;
      }
      reconnectLater();
      return;
    case devlink::RelayEventConnectFailed:
      fail("LiveViewLanguage14");
      return;
    case devlink::CommandCodeSessionEnded:
      LivePipeline::shared().audioQueue.async(
          [] { media::MyRecoder::sharedAudioManager().stopPlay(); });
      return;
    case devlink::CommandCodeSessionReset:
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
  if (state_.isReconnect || isPlayback() || state_.isClickBackBtn || state_.isWillDisAppear) {
    DLOG("reconnect refused: isReconnect %d isPlayback %d isClickBackBtn %d isWillDisAppear %d",
         int(state_.isReconnect), int(isPlayback()), int(state_.isClickBackBtn),
         int(state_.isWillDisAppear));
    return;
  }
  emit reconnecting();
  state_.isReconnect = true;
  state_.isReadP2P = false;
  readThread_.request_stop();
  wakeLoops();
  closeP2P();
  disconnectSever();
  severManager()->setDelegate({});
  severManager()->close();
  setPosition(LiveSessionPositionIdle);
  loadData();
}

void LiveSession::reloadForNewDevice() {
  state_.isReconnect = false;
  setIsPlayback(false);
  LivePipeline::shared().audioQueue.async(
      [] { media::MyRecoder::sharedAudioManager().stopRecod(); });
  ++streamGeneration_;
  media::clearAVBufferEx(&LivePipeline::shared().videoBufferEx);
  reconnectFormLoadData();
}

// MARK: F. teardown

void LiveSession::disconnectSever() {
  auto manager = severManager();
  if (manager->isConnected()) {
    manager->sendDataWithCmd(devlink::CommandCodeSetTimeZone, {});
    manager->stopRevVideoAndAudioData();
  }
  if (liveSessionPosition() >= LiveSessionPositionRelayConnecting) {
    setPosition(LiveSessionPositionDisconnecting);
    manager->disconnectSever();
    setPosition(LiveSessionPositionDisconnected);
  }
}

void LiveSession::end() {
  if (liveSessionPosition() == LiveSessionPositionEnded) return;
  stopTask();
  setPosition(LiveSessionPositionEnded);
}

void LiveSession::stopTask() {
  closeP2P();
  severManager()->setDelegate({});
  severManager()->close();
  pictures_.drawCleanView();
  LivePipeline::shared().audioQueue.async([] {
    auto& unit = media::MyRecoder::sharedAudioManager();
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
  platform::MainQueue::async([weak, title, message, getTokenError] {
    if (auto session = weak.lock()) emit session->failed(title, message, getTokenError);
  });
}

// MARK: G. the tick

void LiveSession::updateOncePerSecond() {
  videoCountLength_ = 0;
  audioCountLength_ = 0;
  if (playVideoCount_ > 1000) playVideoCount_ = 3;
  if (playAudioCount_ > 1000) playAudioCount_ = 3;
}

void LiveSession::resetPlayCounts() {
  std::lock_guard writer(pictureWriter_);
  resetCountLengths();
  playVideoCount_ = 0;
  playAudioCount_ = 0;
}

// MARK: objects

std::shared_ptr<devlink::LiveRoomConnectSeverManager> LiveSession::severManager() {
  if (!severManager_) severManager_ = std::make_shared<devlink::LiveRoomConnectSeverManager>();
  return severManager_;
}

std::shared_ptr<devlink::P2PHelper> LiveSession::p2pHelper() {
  if (!p2pHelper_) {
    p2pHelper_ = devlink::P2PHelper::create();
    p2pHelper_->setP2p_Output([endpoint = soundEndpoint_](const char* data, int len, void*) {
      endpoint->rawDatagram(data, len);
    });
  }
  return p2pHelper_;
}

std::shared_ptr<media::AVDataCodec> LiveSession::avDataCodec() {
  if (!avDataCodec_) avDataCodec_ = media::AVDataCodec::create();
  return avDataCodec_;
}

int LiveSession::runningLoops() { return LivePipeline::shared().runningLoops; }

// MARK: the picture path

void LiveSession::initP2PAndDCodec() {
  auto& pipeline = LivePipeline::shared();
  ++streamGeneration_;
  // Only main makes the parser.
  const bool firstTime = !pipeline.m_DeviceProcessDoorBellData;
  if (firstTime) {
    avDataCodec()->initCodec();
    avDataCodec()->initMP4Converter();
    media::initBufferEx(&pipeline.videoBufferEx);
    media::initBuffer2(&pipeline.audioBufferEx);
    pipeline.g711Buf.assign(204'800, 0);
  }
  {
    std::lock_guard lock(pipeline.monitor);
    auto& parser = pipeline.m_DeviceProcessDoorBellData;
    if (firstTime) {
      parser = std::make_unique<media::DeviceProcessDoorBellData>();
    } else {
      parser->clear();
    }
    // One session at a time: an earlier session's loops have ended, and its frames stop here.
    parser->m_frameCallback = FrameTarget{this};
    parser->m_hasKeyFrame = 0;
  }
  if (!firstTime) {
    media::clearAVBufferEx(&pipeline.videoBufferEx);
    media::clearAVBuffer2(&pipeline.audioBufferEx);
    avDataCodec()->reInitDecoder();
  }
  dropUntilKeyFrame_ = false;
  p2pHelper()->P2P_Init();
}

void LiveSession::readP2PData(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "live read");
  auto& pipeline = LivePipeline::shared();
  const auto helper = p2pHelper_;
  readStop_ = stop;
  auto running = [&] { return !stop.stop_requested(); };
  auto stopped = [&] { return !running(); };
  std::vector<char> buffer(1400);
  LiveStreamReader reader;
  while (running()) {
    const int count = helper->P2P_ReadDataTo(buffer, kWaitBoundMs, stopped);
    if (count <= 0) continue;
    reader.feed({reinterpret_cast<const uint8_t*>(buffer.data()), size_t(count)},
                [&](const devlink::Command& header, std::span<const uint8_t> payload) {
                  if (!running()) return;
                  std::lock_guard lock(pipeline.monitor);
                  if (pipeline.m_DeviceProcessDoorBellData) {
                    pipeline.m_DeviceProcessDoorBellData->handleFrameStream(&header,
                                                                            payload.data());
                  }
                });
  }
  DLOG("read loop ended");
}

void LiveSession::dealFrame(const unsigned char* data, int len, int type) {
  if (type == 0) {
    handleVideoFrame(data, len, media::frameTimeAfter(data, len), true);
  } else if (type == 1) {
    dealAndPlayAudioWithData2(reinterpret_cast<const char*>(data), len,
                              int64_t(audioBlockTime(data)));
  }
}

void LiveSession::didRevH264Data(const uint8_t* data, int len) {
  handleVideoFrame(data, len, std::nullopt, false);
}

void LiveSession::handleVideoFrame(const uint8_t* data, int len, std::optional<uint64_t> timeUs,
                                   bool mayWait) {
  if (!framesWanted_) return;
  if (isPlayback()) {
    historyPlayback_.receivedHistoryPlaybackH264Data(data, len, timeUs);
    return;
  }
  // The relay carries no frame time: the frame is stamped as it arrives.
  insertVideoFrame(data, len, timeUs.value_or(wallClockUs()), mayWait);
}

void LiveSession::insertVideoFrame(const uint8_t* data, int len, uint64_t timeUs, bool mayWait) {
  auto& ring = LivePipeline::shared().videoBufferEx;
  if (dropUntilKeyFrame_ && !isH264KeyFrame(data, size_t(len))) return;
  const uint64_t generation = streamGeneration_;
  // Only the read loop waits, and only while the display loop frees slots.
  auto mayWaitNow = [&] {
    return mayWait && len <= media::DeviceAVBufferEx::kSlotSize && displayLoopRunning_ &&
           !readStop_.stop_requested() && streamGeneration_ == generation;
  };
  while (media::insertOneFrameEx(&ring, reinterpret_cast<const char*>(data), len, timeUs) < 0) {
    if (!mayWaitNow()) {
      DLOG("video frame of %d bytes dropped, the ring is full", len);
      dropUntilKeyFrame_ = true;
      return;
    }
    ring.waitUntil(waitBound(), [&] { return ring.size() < ring.slotCount() || !mayWaitNow(); });
  }
  dropUntilKeyFrame_ = false;
}

void LiveSession::setPacingClock(std::shared_ptr<PacingClock> clock) {
  pacingClock_ = std::move(clock);
}

void LiveSession::wakeLoops() {
  LivePipeline::shared().videoBufferEx.wake();
  devlink::P2PHelper::P2P_WakeReaders();
}

void LiveSession::displayVideo() {
  if (state_.isStartDisplay) return;
  state_.isStartDisplay = true;
  auto& pipeline = LivePipeline::shared();
  // A loop of an earlier appearance was told to stop when the screen went.
  if (displayThread_.joinable()) displayThread_.join();
  ++pipeline.runningLoops;
  auto clock = pacingClock_ ? pacingClock_ : PacingClock::steady(pipeline.videoBufferEx);
  displayThread_ = std::jthread([this, clock = std::move(clock)](std::stop_token stop) mutable {
    readH264DataToDisplay(stop, std::move(clock));
    --LivePipeline::shared().runningLoops;
  });
  startAudioUnit();
}

void LiveSession::forgetFrameCallback() {
  auto& pipeline = LivePipeline::shared();
  std::lock_guard lock(pipeline.monitor);
  if (!pipeline.m_DeviceProcessDoorBellData) return;
  auto& callback = pipeline.m_DeviceProcessDoorBellData->m_frameCallback;
  if (const auto* target = callback.target<FrameTarget>(); target && target->session == this) {
    callback = nullptr;
  }
}

void LiveSession::readH264DataToDisplay(std::stop_token stop, std::shared_ptr<PacingClock> clock) {
  pthread_setname_np(pthread_self(), "live display");
  auto& pipeline = LivePipeline::shared();
  auto& ring = pipeline.videoBufferEx;
  auto leavingNow = [&] { return stop.stop_requested(); };
  displayLoopRunning_ = true;
  FramePacer pacer(*clock);
  std::vector<uint8_t> frame(media::DeviceAVBufferEx::kSlotSize);
  int width = 0, height = 0;
  const auto codec = avDataCodec_;
  while (!leavingNow()) {
    if (media::getAVBufferSizeEx(&ring) <= 0) {
      ring.waitUntil(waitBound(), [&] { return ring.size() > 0 || leavingNow(); });
      continue;
    }
    uint64_t timeUs = 0;
    const int len = media::getOneFrameEx_(&ring, frame.data(), &timeUs);
    if (len < 0) continue;
    videoCountLength_ += len;
    if (isPlayback()) continue;
    const auto yuv = pictures_.getBuffer();
    int isIFrame = 0;
    int made = 0;
    int count = 0;
    {
      // Playback may have begun since the check above: its pictures are the only ones then.
      // The frame is counted with its decoding, so playback's reset of the count comes before
      // or after both and never leaves a live frame counted as its own first.
      std::lock_guard writer(pictureWriter_);
      if (isPlayback()) continue;
      made = codec->qv_decodeH264Data(frame.data(), yuv.get(), width, height, len, 1, isIFrame);
      if (made == 1) count = ++playVideoCount_;
    }
    // Only a picture that came out is judged: an undecodable frame is skipped.
    if (made != 1) continue;
    if (width < kMinPictureSide || height < kMinPictureSide) {
      DLOG("picture of %d x %d: display loop ended", width, height);
      break;
    }
    if (count <= 1) continue;
    codec->convertH264ToMP4(frame.data(), width, height, len, isIFrame, int64_t(timeUs));
    setVideoSize(width, height);
    const bool turn = pacer.waitForTurn(
        timeUs, [&] { return ring.size(); }, leavingNow);
    if (!turn) break;
    start_ = pacer.anchorUs();
    drawnFrameTimeUs_ = timeUs;
    std::unique_lock writer(pictureWriter_);
    if (isPlayback()) continue;
    if (pipeline.firstview == 0) {
      for (int i = 0; i < kFirstPictureDraws && !leavingNow(); ++i) {
        pictures_.showYUV(width, height);
        ++picturesShown_;
      }
      pipeline.firstview = 1;
    } else {
      if (leavingNow()) break;
      pictures_.showYUV(width, height);
      ++picturesShown_;
    }
    writer.unlock();
    emit pictureShown(QSize(width, height), pictureEpoch_);
    ++frameOfCount_;
    end_ = clock->nowUs();
  }
  displayLoopRunning_ = false;
  // A frame waiting for ring space gives up now.
  ring.wake();
  DLOG("display loop ended");
}

// MARK: the sound path

void LiveSession::dealAndPlayAudioWithData2(const char* data, int len, int64_t timeUs) {
  if (len < 0) return;
  // One buffer per block, sized from it: the two sources may decode at the same time.
  std::vector<int16_t> pcm(size_t(len) + 1);
  media::G711Decoder(pcm.data(), data, len, kALaw);
  audioCountLength_ += len;
  auto& unit = media::MyRecoder::sharedAudioManager();
  // After the unit's start, which turns playback off: both go through the audio queue.
  if (++playAudioCount_ == kPlayFromBlock) {
    LivePipeline::shared().audioQueue.async(
        [] { media::MyRecoder::sharedAudioManager().startPlay(); });
  }
  unit.insertAudioData(reinterpret_cast<const char*>(pcm.data()), len * 2);
  if (const auto codec = avDataCodec_) codec->convertPCMToMP4(pcm.data(), len, timeUs);
}

void LiveSession::recordAudioData(const char* data, int len) {
  auto& pipeline = LivePipeline::shared();
  const int samples = len / 2;
  if (samples <= 0 || size_t(samples) > pipeline.g711Buf.size()) return;
  media::G711Encoder(reinterpret_cast<const short*>(data), pipeline.g711Buf.data(), samples, kALaw);
  if (const auto helper = p2pHelper_) helper->P2P_Write(pipeline.g711Buf.data(), samples);
}

void LiveSession::getPlayBackAudioData(char* data, int* len) {
  *len = media::getOneFrame3(&LivePipeline::shared().audioBufferEx, data);
}

void LiveSession::startAudioUnit() {
  LivePipeline::shared().audioQueue.async(
      [endpoint = std::weak_ptr<media::MyRecoderDelegate>(soundEndpoint_)] {
        platform::AudioSession::setUpForVoice();
        auto& unit = media::MyRecoder::sharedAudioManager();
        unit.setDelegate(endpoint);
        unit.startAudioUnit();
      });
}

void LiveSession::addAudioSessionNotification() {
  auto& session = platform::AudioSession::sharedInstance();
  session.observeDeviceChanges();
  auto& center = platform::NotificationCenter::defaultCenter();
  using platform::AudioSession;
  center.addObserver(
      this, AudioSession::kInterruptionNotification,
      [](const platform::Notification& note) {
        const int type = note.userInfo.value(AudioSession::kInterruptionTypeKey).toInt();
        DLOG(type == AudioSession::InterruptionBegan ? "Begin Interruption" : "End Interruption");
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
