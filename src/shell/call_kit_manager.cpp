/*
 * Turns queued doorbell pushes into calls on the system call screen, one report at a time. A push
 * enters taskArr_, becomes currentTask_ and is checked against the ringing call (uuid_) and the
 * answered one (answeredUuid_) before it is reported. The screen's replies and the user's actions
 * hop to main, where they move a call from ringing to answered or ended. A started task must reach
 * TaskStep::End, or nothing behind it rings.
 */
#include "shell/call_kit_manager.h"

#include <QGuiApplication>

#include "platform/audio_session.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "shell/call_icon_template.h"
#include "shell/late_click_shield.h"
#include "shell/push_payload.h"
#include "ui_foundation/gcd_timer.h"

namespace shell {
namespace {

std::shared_ptr<CallKitManager>& installed() {
  // The centre its call screen observes is made first, so it is still there when the manager
  // and its call screen go at exit.
  platform::NotificationCenter::defaultCenter();
  static std::shared_ptr<CallKitManager> manager;
  return manager;
}

QString text(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

// A UUID in its 36-character text form, else null.
QUuid uuidFromText(const QString& guid) {
  // QUuid::fromString also takes the braced form of 38 characters, which the length check rules
  // out. Malformed text of the right length gives a null id too.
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
  // The constructor could not do this: no shared_ptr owns the object until it returns.
  manager->callController_->setObserver(manager);
  return manager;
}

CallKitManager::CallKitManager(std::shared_ptr<platform::CallScreen> screen,
                               std::shared_ptr<PushClock> clock)
    : callController_(std::move(screen)), clock_(std::move(clock)) {}

CallKitManager::~CallKitManager() { GCDTimer::cancleCountdownTimer({}, this); }

// Reports go through here so that the name, icon and delegate are in place before the first one.
// The delegate needs weak_from_this(), which is empty during construction.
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

void CallKitManager::handleIncomingCall(const QVariantMap& payload) {
  taskArr_.push_back(payload);
  // With three waiting, a fourth push drops the oldest of them. The task in currentTask_ has
  // already left the list and does not count.
  if (taskArr_.size() > kWaitingKept) {
    DLOG("call %s dropped unrung: newer calls wait",
         qUtf8Printable(PushPayload(taskArr_.front()).guid().left(36)));
    taskArr_.pop_front();
  }
  performSerialListNextTask(TaskStep::Start, "-----");
}

void CallKitManager::performSerialListNextTask(TaskStep step, const QString& id) {
  DLOG("task %s %s", step == TaskStep::End ? "end" : "start", qUtf8Printable(id));
  if (step == TaskStep::End) {
    currentTask_.reset();
  } else if (currentTask_) {
    // The new task stays in the list; the End of the running one picks it up.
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
    // A push without a usable id still ends its task, so that the next one gets its turn.
    performSerialListNextTask(TaskStep::End, push.guid());
    return;
  }
  // A push delivered again is the same press: its call goes on.
  if (callUuid == uuid_ || callUuid == answeredUuid_) {
    DLOG("call %s already rings or was answered", qUtf8Printable(text(callUuid)));
    performSerialListNextTask(TaskStep::End, text(callUuid));
    return;
  }
  if (!uuid_.isNull()) {
    // The countdown stops first, so that it cannot report the same call unanswered a second time.
    cancleTimeoutSetting();
    reportUnanswered(uuid_);
  }
  // An answered call is ended first, and this push rejoins the back of the queue after 250 ms. On
  // its second pass answeredUuid_ is null, unless another call was answered meanwhile, and it goes
  // on to reportNewCall. The task ends at once, so the queue is not held up during the wait.
  if (!answeredUuid_.isNull()) {
    emit incomingConversationEnd();
    endCallWithoutReason(answeredUuid_);
    answeredUuid_ = QUuid();
    clock_->after(kRequeueMs, [weak = weak_from_this(), next] {
      if (auto self = weak.lock()) self->handleIncomingCall(next);
    });
    performSerialListNextTask(TaskStep::End, text(callUuid));
    return;
  }
  reportNewCall(next, callUuid, name);
}

void CallKitManager::reportNewCall(const QVariantMap& task, const QUuid& callUuid,
                                   const QString& name) {
  // Clears a flag left by a hang-up whose end action has not come, which would otherwise silence
  // the end of this new call.
  isCodeHangUp_ = false;
  platform::CallUpdate update;
  update.handleType = platform::CallProviderConfiguration::PhoneNumber;
  update.handleValue = name;
  update.hasVideo = false;
  update.localizedCallerName = name;
  platform::AudioSession::setUpForVoice();
  provider().reportNewIncomingCall(
      callUuid, update, [weak = weak_from_this(), task, callUuid](const QString& error) {
        // The members set below belong to main, hence the hop. uuid_ takes the id only when the
        // report was accepted, so a refused call gets no countdown and cannot be answered.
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
          // Runs after a refusal as well: with currentTask_ still set, each later Start would
          // return early.
          self->performSerialListNextTask(TaskStep::End, text(callUuid));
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
  // Set before the request, so that end() finds it when the resulting action arrives and posts no
  // incomingConversationEnd.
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
        // Earlier ticks do nothing. At 0 the call is reported unanswered and uuid_ is cleared, so
        // an answer that arrives later fails in answer().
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
      // The action gets a reply even when the manager is gone: an answer fails, as nobody could
      // open the call, while an end below is simply fulfilled.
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
  // The id moves before the signal goes out, so slots already see the call as answered. A repeat
  // of its push is then recognised by answeredUuid_.
  answeredUuid_ = uuid_;
  uuid_ = QUuid();
  action.fulfill();
  emit incomingAnswer(callDic_, answeredUuid_);
}

void CallKitManager::end(const platform::CallAction& action) {
  // The end of an earlier call leaves a newer ringing one and its time-out alone.
  if (action.callUUID() == uuid_) {
    cancleTimeoutSetting();
    uuid_ = QUuid();
  }
  isCallStart_ = false;
  // The app's own hang-up is consumed here, once: the flag is reset so that the next end counts as
  // the user's again.
  if (isCodeHangUp_) {
    isCodeHangUp_ = false;
    action.fulfill();
    return;
  }
  // Declining a call that never connected sends no signal. The test reads the state callChanged()
  // stored last, whichever call that was about.
  if (call_ && call_->hasConnected) emit incomingConversationEnd();
  action.fulfill();
}

void CallKitManager::didActivateAudioSession() {
  platform::MainQueue::async([weak = weak_from_this()] {
    if (auto self = weak.lock()) emit self->incomingAudioSessionActivate();
  });
}

void CallKitManager::didDeactivateAudioSession() {
  platform::MainQueue::async([weak = weak_from_this()] {
    if (auto self = weak.lock()) emit self->incomingAudioSessionDeactivate();
  });
}

void CallKitManager::callChanged(const platform::Call& call) { call_ = call; }

}  // namespace shell
