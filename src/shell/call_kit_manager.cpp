#include "shell/call_kit_manager.h"

#include <QGuiApplication>

#include "platform/audio_session.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "shell/call_icon_template.h"
#include "shell/late_click_shield.h"
#include "shell/push_payload.h"
#include "ui_foundation/gcd_timer.h"

namespace shell {
namespace {

namespace names = platform::notifications;

std::shared_ptr<CallKitManager>& installed() {
  // The centre it observes is made first, so it is still there when the manager goes at exit.
  platform::NotificationCenter::defaultCenter();
  static std::shared_ptr<CallKitManager> manager;
  return manager;
}

QString text(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

// A UUID in its 36-character text form, else null.
QUuid uuidFromText(const QString& guid) {
  return guid.size() == 36 ? QUuid::fromString(guid) : QUuid();
}

}  // namespace

std::shared_ptr<CallKitManager> CallKitManager::instance() {
  if (!installed()) installed() = create(platform::CallScreen::shared());
  return installed();
}

void CallKitManager::setInstance(std::shared_ptr<CallKitManager> manager) {
  installed() = std::move(manager);
}

std::shared_ptr<CallKitManager> CallKitManager::create(std::shared_ptr<platform::CallScreen> screen,
                                                       std::shared_ptr<PushClock> clock) {
  std::shared_ptr<CallKitManager> manager(new CallKitManager(std::move(screen), std::move(clock)));
  manager->addSerialPerformTaskNotification();
  manager->callController_->setObserver(manager);
  return manager;
}

CallKitManager::CallKitManager(std::shared_ptr<platform::CallScreen> screen,
                               std::shared_ptr<PushClock> clock)
    : callController_(std::move(screen)), clock_(std::move(clock)) {}

CallKitManager::~CallKitManager() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  GCDTimer::cancleCountdownTimer({}, this);
}

platform::CallScreen& CallKitManager::provider() {
  if (!providerConfigured_) {
    providerConfigured_ = true;
    platform::CallProviderConfiguration configuration;
    configuration.localizedName = QGuiApplication::applicationDisplayName();
    configuration.supportsVideo = true;
    configuration.maximumCallsPerCallGroup = 1;
    configuration.supportedHandleTypes = {platform::CallProviderConfiguration::PhoneNumber};
    configuration.iconTemplateImageData = callIconTemplate();
    callController_->setConfiguration(configuration);
    callController_->setDelegate(weak_from_this());
  }
  return *callController_;
}

void CallKitManager::addSerialPerformTaskNotification() {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, names::SerialPerformTaskNotification,
      [weak = weak_from_this()](const platform::Notification& notification) {
        auto self = weak.lock();
        if (!self) return;
        if (platform::MainQueue::isMain()) {
          self->performSerialListNextTask(notification);
        } else {
          platform::MainQueue::async([weak, notification] {
            if (auto self = weak.lock()) self->performSerialListNextTask(notification);
          });
        }
      },
      this);
}

void CallKitManager::handleIncomingCall(const QVariantMap& payload) {
  taskArr_.push_back(payload);
  postNotification(QStringList{"start", "-----"});
}

void CallKitManager::postNotification(const QStringList& task) {
  platform::NotificationCenter::defaultCenter().post(names::SerialPerformTaskNotification, this,
                                                     {{names::SerialPerformTaskKey, task}});
}

void CallKitManager::postNotification(const char* name, const QVariantMap& info) {
  platform::NotificationCenter::defaultCenter().post(name, this, info);
}

void CallKitManager::performSerialListNextTask(const platform::Notification& notification) {
  const QStringList task = notification.userInfo.value(names::SerialPerformTaskKey).toStringList();
  const QString verb = task.value(0);
  DLOG("task %s %s", qUtf8Printable(verb), qUtf8Printable(task.value(1)));
  if (verb == "end") {
    currentTask_.reset();
  } else if (currentTask_) {
    return;
  }
  if (taskArr_.empty()) return;
  const QVariantMap next = taskArr_.front();
  taskArr_.pop_front();
  currentTask_ = next;

  const PushPayload push(next);
  QString name = push.apsName();
  if (name.isEmpty()) name = push.uid();
  const QUuid callUuid = uuidFromText(push.guid());
  if (callUuid.isNull()) {
    DLOG("not a call id: %s", qUtf8Printable(push.guid()));
    postNotification(QStringList{"end", push.guid()});
    return;
  }
  // A push delivered again is the same press: its call goes on.
  if (callUuid == uuid_ || callUuid == answeredUuid_) {
    DLOG("call %s already rings or was answered", qUtf8Printable(text(callUuid)));
    postNotification(QStringList{"end", text(callUuid)});
    return;
  }
  if (!uuid_.isNull()) {
    cancleTimeoutSetting();
    reportUnanswered(uuid_);
  }
  if (!answeredUuid_.isNull()) {
    postNotification(names::INCOMING_CONVERSATION_END);
    endCallWithoutReason(answeredUuid_);
    answeredUuid_ = QUuid();
    clock_->after(kRequeueMs, [weak = weak_from_this(), next] {
      if (auto self = weak.lock()) self->handleIncomingCall(next);
    });
    postNotification(QStringList{"end", text(callUuid)});
    return;
  }
  reportNewCall(next, callUuid, name);
}

void CallKitManager::reportNewCall(const QVariantMap& task, const QUuid& callUuid,
                                   const QString& name) {
  isCodeHangUp_ = false;
  platform::CallUpdate update;
  update.handleType = platform::CallProviderConfiguration::PhoneNumber;
  update.handleValue = name;
  update.hasVideo = false;
  update.localizedCallerName = name;
  platform::AudioSession::setUpForVoice();
  provider().reportNewIncomingCall(
      callUuid, update, [weak = weak_from_this(), task, callUuid](const QString& error) {
        platform::MainQueue::async([weak, task, callUuid, error] {
          auto self = weak.lock();
          if (!self) return;
          if (!error.isEmpty()) {
            DLOG("report of call %s refused: %s", qUtf8Printable(text(callUuid)),
                 qUtf8Printable(error));
          } else {
            self->callDic_ = task;
            self->uuid_ = callUuid;
            self->startTimeoutSetting(callUuid);
          }
          self->postNotification(QStringList{"end", text(callUuid)});
        });
      });
}

void CallKitManager::endCallWithoutReason(const QUuid& uuid) {
  if (!platform::MainQueue::isMain()) {
    platform::MainQueue::async([weak = weak_from_this(), uuid] {
      if (auto self = weak.lock()) self->endCallWithoutReason(uuid);
    });
    return;
  }
  isCodeHangUp_ = true;
  callController_->requestEndCallTransaction(uuid, [uuid](const QString& error) {
    DLOG("end of call %s: %s", qUtf8Printable(text(uuid)),
         error.isEmpty() ? "requested" : qUtf8Printable(error));
  });
}

void CallKitManager::reportUnanswered(const QUuid& uuid) {
  provider().reportCallEnded(uuid, platform::CallEndedReason::Unanswered);
}

void CallKitManager::startTimeoutSetting(const QUuid& uuid) {
  // The manager's own countdown: another screen's countdown neither stops nor is stopped by it.
  GCDTimer::startCountdown(
      kRingTicks,
      [weak = weak_from_this(), uuid](int remaining) {
        auto self = weak.lock();
        if (!self || remaining > 0) return;
        self->reportUnanswered(uuid);
        self->uuid_ = QUuid();
        LateClickShield::coverKeyWindow();
      },
      this);
}

void CallKitManager::cancleTimeoutSetting() { GCDTimer::cancleCountdownTimer({}, this); }

void CallKitManager::performAnswerCallAction(const platform::CallAction& action) {
  platform::MainQueue::async([weak = weak_from_this(), action] {
    if (auto self = weak.lock()) {
      self->answer(action);
    } else {
      action.fail();
    }
  });
}

void CallKitManager::performEndCallAction(const platform::CallAction& action) {
  platform::MainQueue::async([weak = weak_from_this(), action] {
    if (auto self = weak.lock()) {
      self->end(action);
    } else {
      action.fulfill();
    }
  });
}

void CallKitManager::answer(const platform::CallAction& action) {
  // Only the call that rings now can be answered; one that timed out meanwhile cannot.
  if (action.callUUID() != uuid_) {
    action.fail();
    return;
  }
  cancleTimeoutSetting();
  isCallStart_ = true;
  answeredUuid_ = uuid_;
  const QVariantMap payload = callDic_;
  QVariantMap info = payload;
  info.insert(names::INCOMING_ANSWER_UUID_KEY, QVariant::fromValue(uuid_));
  postNotification(names::INCOMING_ANSWER, info);
  uuid_ = QUuid();
  action.fulfill();
  if (auto answers = answers_.lock()) answers->incomingAnswered(payload, answeredUuid_);
}

void CallKitManager::end(const platform::CallAction& action) {
  // The end of an earlier call leaves a newer ringing one and its time-out alone.
  if (action.callUUID() == uuid_) {
    cancleTimeoutSetting();
    uuid_ = QUuid();
  }
  isCallStart_ = false;
  if (isCodeHangUp_) {
    isCodeHangUp_ = false;
    action.fulfill();
    return;
  }
  if (call_ && call_->hasConnected) postNotification(names::INCOMING_CONVERSATION_END);
  action.fulfill();
}

void CallKitManager::didActivateAudioSession() {
  platform::MainQueue::async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->postNotification(names::INCOMING_AUDIO_SESSION_ACTIVATE);
  });
}

void CallKitManager::didDeactivateAudioSession() {
  platform::MainQueue::async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->postNotification(names::INCOMING_AUDIO_SESSION_DEACTIVATE);
  });
}

void CallKitManager::callChanged(const platform::Call& call) { call_ = call; }

}  // namespace shell
