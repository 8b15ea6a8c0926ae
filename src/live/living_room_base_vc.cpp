#include "live/living_room_base_vc.h"

#include "link/command.h"
#include "live/device_access_token_request.h"
#include "live/live_pipeline.h"
#include "live/live_session_position.h"
#include "live/live_sound_endpoint.h"
#include "live/system_call_ender.h"
#include "media/my_recoder.h"
#include "media/view/eagl_view.h"
#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/run_loop_timer.h"

namespace live {
namespace {

constexpr int kEarlierSessionCheckMs = 200;
constexpr int kRegisterRefusedReportMs = 2000;

bool between(int low, int value, int high) { return low <= value && value <= high; }

}  // namespace

LivingRoomBaseVC::LivingRoomBaseVC() : soundEndpoint_(std::make_shared<LiveSoundEndpoint>(*this)) {}

LivingRoomBaseVC::~LivingRoomBaseVC() {
  soundEndpoint_->close();
  endLoops();
  forgetFrameCallback();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<LivingRoomBaseVC> LivingRoomBaseVC::self() {
  return std::static_pointer_cast<LivingRoomBaseVC>(shared_from_this());
}

// MARK: the screen

void LivingRoomBaseVC::setDevModel(const devices::DeviceModelPtr& model) {
  devModel_ = model;
  isCall_ = model && model->isCall;
  uuid_ = model ? model->callKitUUID : QUuid();
  setTitle(model && !model->name.isNull() ? model->name
                                          : platform::Strings::get("LiveViewLanguage1"));
}

void LivingRoomBaseVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setupUI();
}

void LivingRoomBaseVC::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  platform::Application::shared().setIdleTimerDisabled(true);
  platform::Application::shared().setIsLive(true);
  isWillDisAppear_ = false;
  isClickBackBtn_ = false;
  if (backButton()) backButton()->setEnabled(true);
  isClickPushNoti_ = false;
  playAudioCount_ = 0;
  isTransfer_ = false;
  loadData();
  addTimer();
  addAudioSessionNotification();
}

void LivingRoomBaseVC::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  platform::Application::shared().setIdleTimerDisabled(false);
  isWillDisAppear_ = true;
  isReconnect_ = false;
  isStartDisplay_ = false;
  endLoops();
  ++tokenAttempt_;
  ++p2pAttempt_;
  removeTimer();
  disconnectSever();
  end();
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  platform::Application::shared().setIsLive(false);
}

void LivingRoomBaseVC::clickBaseBackButton(QObject* sender) {
  if (auto* button = qobject_cast<QWidget*>(sender)) button->setEnabled(false);
  isClickBackBtn_ = true;
  backToLastViewController();
}

void LivingRoomBaseVC::backToLastViewController() {
  hangUp();
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void LivingRoomBaseVC::hangUp() {
  if (!isCall_) return;
  isCall_ = false;
  if (!uuid_.isNull()) SystemCallEnder::instance()->endCallWithoutReason(uuid_);
}

// MARK: A. opening

void LivingRoomBaseVC::loadData() {
  const uint64_t attempt = ++tokenAttempt_;
  const auto model = devModel_;
  if (!model) return;
  std::weak_ptr<LivingRoomBaseVC> weak = self();
  // The completion comes on main; an attempt left behind is told by its number.
  getDeviceAccessToken(model,
                       [weak, attempt, model](bool success, const std::optional<QString>& text) {
                         if (auto controller = weak.lock())
                           controller->tokenArrived(attempt, model, success, text);
                       });
}

void LivingRoomBaseVC::tokenArrived(uint64_t attempt, const devices::DeviceModelPtr& model,
                                    bool success, const std::optional<QString>& text) {
  if (attempt != tokenAttempt_) {
    DLOG("token reply of an earlier attempt for %s dropped", qUtf8Printable(model->uuid));
    return;
  }
  if (leaving()) return;
  if (!text) {
    showTips(platform::Strings::get("LiveViewLanguage36"), std::nullopt, true);
    return;
  }
  if (*text == QLatin1String(TOKEN_DATA_ERROR)) {
    showTips(platform::Strings::get("LiveViewLanguage38"), std::nullopt, true);
    return;
  }
  if (!success || *text != model->deviceAccessToken) {
    showTips(*text, std::nullopt, true);
    return;
  }
  waitForEarlierSession(attempt);
}

void LivingRoomBaseVC::waitForEarlierSession(uint64_t attempt) {
  if (attempt != tokenAttempt_ || leaving()) return;
  const int position = liveSessionPosition();
  if (position > LiveSessionPositionRelayConnecting && position != LiveSessionPositionEnded) {
    // Checked again from the main queue, never by holding the thread the replies come on.
    std::weak_ptr<LivingRoomBaseVC> weak = self();
    platform::MainQueue::after(kEarlierSessionCheckMs, [weak, attempt] {
      if (auto controller = weak.lock()) controller->waitForEarlierSession(attempt);
    });
    return;
  }
  initP2PAndDCodec();
  connectSever();
}

void LivingRoomBaseVC::connectSever() {
  if (leaving() || !devModel_) return;
  severManager()->connectSever(devModel_->uuid.toStdString(),
                               devModel_->deviceAccessToken.toStdString(), true);
  setLiveSessionPosition(LiveSessionPositionRelayConnecting);
  severManager()->setDelegate(
      std::static_pointer_cast<devlink::LiveRoomConnectSeverManagerDelegate>(self()));
  displayVideo();
}

void LivingRoomBaseVC::didConnectToSever() {
  if (leaving()) return;
  setLiveSessionPosition(LiveSessionPositionRelayConnected);
  severManager()->startRevVideoAndAudioData();
  setLiveSessionPosition(LiveSessionPositionStreamRequested);
}

// MARK: C. P2P connect

void LivingRoomBaseVC::p2pConnect() {
  setLiveSessionPosition(LiveSessionPositionP2PConnecting);
  willConnectP2P();
  {
    auto& pipeline = LivePipeline::shared();
    ++streamGeneration_;
    std::lock_guard lock(pipeline.monitor);
    if (pipeline.m_DeviceProcessDoorBellData) pipeline.m_DeviceProcessDoorBellData->clear();
  }
  const uint64_t attempt = ++p2pAttempt_;
  std::weak_ptr<LivingRoomBaseVC> weak = self();
  LivePipeline::shared().p2pQueue.async(
      [weak, helper = p2pHelper(), uid = devModel_->uuid.toStdString(), attempt] {
        const int result = helper->P2P_Connect(uid);
        platform::MainQueue::async([weak, attempt, result] {
          if (auto controller = weak.lock()) controller->p2pConnected(attempt, result);
        });
      });
}

void LivingRoomBaseVC::p2pConnected(uint64_t attempt, int result) {
  if (attempt != p2pAttempt_) {
    DLOG("outcome %d of an earlier P2P connect dropped", result);
    return;
  }
  if (leaving()) return;
  if (result < 0) {
    showTips(platform::Strings::get("LiveViewLanguage24"), std::nullopt, false);
    return;
  }
  setLiveSessionPosition(LiveSessionPositionP2PConnected);
  p2pOpen_ = true;
  isReconnect_ = false;
  didConnectToP2P();
  if (isReadP2P_.exchange(true)) return;
  const uint64_t generation = ++readGeneration_;
  // The loop of the link before was told to stop at the reconnect; it ends at its next check.
  wakeLoops();
  if (readThread_.joinable()) readThread_.join();
  ++LivePipeline::shared().runningLoops;
  readThread_ = std::thread([this, generation] {
    readP2PData(generation);
    --LivePipeline::shared().runningLoops;
  });
}

void LivingRoomBaseVC::endLoops() {
  isReadP2P_ = false;
  // Loops of this appearance end even if the next one comes before they look at the flags.
  ++readGeneration_;
  ++displayGeneration_;
  wakeLoops();
  if (readThread_.joinable()) readThread_.join();
  if (displayThread_.joinable()) displayThread_.join();
}

void LivingRoomBaseVC::closeP2P() {
  ++p2pAttempt_;
  p2pOpen_ = false;
  LivePipeline::shared().p2pQueue.async([helper = p2pHelper()] { helper->P2P_Close(); });
}

// MARK: D. relay errors

void LivingRoomBaseVC::failed(const char* report) {
  setLiveSessionPosition(LiveSessionPositionFailed);
  // The prompt's reconnect must be able to start one.
  isReconnect_ = false;
  if (report) showTips(platform::Strings::get(report), std::nullopt, false);
}

void LivingRoomBaseVC::reconnectLater() {
  std::weak_ptr<LivingRoomBaseVC> weak = self();
  platform::MainQueue::async([weak] {
    auto controller = weak.lock();
    if (controller && !controller->isPlayback_) controller->reconnectFormLoadData();
  });
}

void LivingRoomBaseVC::hadDisconnectToSeverWithErrorType(int type) {
  const int position = liveSessionPosition();
  DLOG("hadDisconnectToSeverWithErrorType %d at %d", type, position);
  switch (type) {
    case devlink::RelayEventRegisterRefused: {
      if (between(2, position, 5) && !isReconnect_) return;
      failed(nullptr);
      std::weak_ptr<LivingRoomBaseVC> weak = self();
      platform::MainQueue::after(kRegisterRefusedReportMs, [weak] {
        auto controller = weak.lock();
        if (controller && liveSessionPosition() == LiveSessionPositionFailed &&
            !controller->leaving()) {
          controller->showTips(platform::Strings::get("LiveViewLanguage12"), std::nullopt, false);
        }
      });
      return;
    }
    case devlink::RelayEventIOError:
      if (position == LiveSessionPositionFailed || position == LiveSessionPositionEnded) return;
      if (isClickBackBtn_ || isTransfer_) {
        setLiveSessionPosition(LiveSessionPositionFailed);
        return;
      }
      // Only the current session's end reaches here: while opening it is a real drop too.
      if (isReconnect_ || between(1, position, 5)) {
        failed("LiveViewLanguage13");
        return;
      }
      reconnectLater();
      return;
    case devlink::RelayEventConnectFailed:
      failed("LiveViewLanguage14");
      return;
    case devlink::CommandCodeSessionEnded:
      LivePipeline::shared().audioQueue.async(
          [] { media::MyRecoder::sharedAudioManager().stopPlay(); });
      return;
    case devlink::CommandCodeSessionReset:
      if (between(1, position, 5) && !isReconnect_) {
        reconnectLater();
      } else {
        failed("LiveViewLanguage43");
      }
      return;
    default:
      failed("LiveViewLanguage13");
  }
}

// MARK: E. reconnect

void LivingRoomBaseVC::reconnectFormLoadData() {
  if (isReconnect_ || isPlayback_ || isClickBackBtn_ || isWillDisAppear_) {
    DLOG("reconnect refused: isReconnect %d isPlayback %d isClickBackBtn %d isWillDisAppear %d",
         int(isReconnect_), int(isPlayback_), int(isClickBackBtn_), int(isWillDisAppear_));
    return;
  }
  showIndicatorView(true);
  isReconnect_ = true;
  isReadP2P_ = false;
  wakeLoops();
  closeP2P();
  disconnectSever();
  severManager()->setDelegate({});
  severManager()->close();
  setLiveSessionPosition(LiveSessionPositionIdle);
  loadData();
}

void LivingRoomBaseVC::reloadForNewDevice() {
  isReconnect_ = false;
  isPlayback_ = false;
  LivePipeline::shared().audioQueue.async(
      [] { media::MyRecoder::sharedAudioManager().stopRecod(); });
  ++streamGeneration_;
  media::clearAVBufferEx(&LivePipeline::shared().videoBufferEx);
  reconnectFormLoadData();
}

// MARK: F. teardown

void LivingRoomBaseVC::disconnectSever() {
  auto manager = severManager();
  if (manager->isConnected()) {
    manager->sendDataWithCmd(devlink::CommandCodeSetTimeZone, {});
    manager->stopRevVideoAndAudioData();
  }
  if (liveSessionPosition() >= LiveSessionPositionRelayConnecting) {
    setLiveSessionPosition(LiveSessionPositionDisconnecting);
    manager->disconnectSever();
    setLiveSessionPosition(LiveSessionPositionDisconnected);
  }
}

void LivingRoomBaseVC::end() {
  if (liveSessionPosition() == LiveSessionPositionEnded) return;
  stopTask();
  setLiveSessionPosition(LiveSessionPositionEnded);
}

void LivingRoomBaseVC::stopTask() {
  closeP2P();
  severManager()->setDelegate({});
  severManager()->close();
  playEaglView()->drawCleanView();
  LivePipeline::shared().audioQueue.async([] {
    auto& unit = media::MyRecoder::sharedAudioManager();
    unit.stopPlay();
    unit.stopRecod();
    unit.stopAudioUnit();
    unit.setDelegate({});
  });
}

void LivingRoomBaseVC::showTips(const QString& title, const std::optional<QString>& message,
                                bool getTokenError) {
  DLOG("showTips %s", qUtf8Printable(title));
  onMainQueue<LivingRoomBaseVC>([title, message, getTokenError](LivingRoomBaseVC& controller) {
    controller.showReconnectPlayBtnView(title, message, getTokenError);
  });
}

// MARK: G. the tick

void LivingRoomBaseVC::addTimer() {
  if (timer_) return;
  timer_ = new ui::RunLoopTimer(
      1000, true, ui::RunLoopTimer::Mode::Common, [this] { updateOncePerSecond(); }, this);
  timer_->start();
}

void LivingRoomBaseVC::removeTimer() {
  if (!timer_) return;
  timer_->invalidate();
  timer_->deleteLater();
  timer_ = nullptr;
}

void LivingRoomBaseVC::updateOncePerSecond() {
  videoCountLength_ = 0;
  audioCountLength_ = 0;
  if (playVideoCount_ > 1000) playVideoCount_ = 3;
  if (playAudioCount_ > 1000) playAudioCount_ = 3;
}

// MARK: objects

std::shared_ptr<devlink::LiveRoomConnectSeverManager> LivingRoomBaseVC::severManager() {
  if (!severManager_) severManager_ = std::make_shared<devlink::LiveRoomConnectSeverManager>();
  return severManager_;
}

std::shared_ptr<devlink::P2PHelper> LivingRoomBaseVC::p2pHelper() {
  if (!p2pHelper_) {
    p2pHelper_ = devlink::P2PHelper::create();
    p2pHelper_->setP2p_Output([endpoint = soundEndpoint_](const char* data, int len, void*) {
      endpoint->rawDatagram(data, len);
    });
  }
  return p2pHelper_;
}

std::shared_ptr<media::AVDataCodec> LivingRoomBaseVC::avDataCodec() {
  if (!avDataCodec_) avDataCodec_ = media::AVDataCodec::create();
  return avDataCodec_;
}

media::EAGLView* LivingRoomBaseVC::playEaglView() {
  if (!playEaglView_) {
    playEaglView_ = new media::EAGLView(this);
    QPalette palette = playEaglView_->palette();
    palette.setColor(QPalette::Window, Qt::gray);
    playEaglView_->setPalette(palette);
    playEaglView_->setAutoFillBackground(true);
    playEaglView_->setAllowSetScreen(true);
  }
  return playEaglView_;
}

void LivingRoomBaseVC::setupUI() {
  playEaglView()->setGeometry(view()->rect());
  playEaglView()->show();
}

int LivingRoomBaseVC::runningLoops() { return LivePipeline::shared().runningLoops; }

}  // namespace live
