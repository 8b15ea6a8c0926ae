#pragma once

#include <QStringList>
#include <QUuid>
#include <QVariantMap>
#include <deque>
#include <memory>
#include <optional>

#include "live/system_call_ender.h"
#include "platform/call_screen.h"
#include "shell/call_answers.h"
#include "shell/incoming_call_handler.h"
#include "shell/push_service.h"

namespace platform {
struct Notification;
}

namespace shell {

// Rings each doorbell press on the system call screen, one call at a time. Pushes queue as
// tasks: a task starts with "SerialPerformTaskNotification" ["start", "-----"] and ends with
// ["end", the call's UUID] once the call screen has answered its report, so two pushes never
// report two calls at once. A newer call ends a ringing one as unanswered and ends an answered
// one before it rings 0.25 s later; an unanswered call stops after 30 countdown ticks. Answers
// and ends are told as "INCOMING_ANSWER" (the call's payload, its UUID under "callKitUUID") and
// "INCOMING_CONVERSATION_END"; an answer also goes straight to the call answers, which open the
// live view. All its state lives on main: the call screen's calls on its queue "call" hop there
// first, once. Make it with create().
class CallKitManager : public live::SystemCallEnder,
                       public IncomingCallHandler,
                       public platform::CallProviderDelegate,
                       public platform::CallObserverDelegate,
                       public std::enable_shared_from_this<CallKitManager> {
 public:
  static constexpr int kRingTicks = 30;
  static constexpr int kRequeueMs = 250;

  // The process-wide one on the desktop's call screen, made on first use; main thread.
  static std::shared_ptr<CallKitManager> instance();
  static void setInstance(std::shared_ptr<CallKitManager> manager);
  // Registers the task notification and takes `screen` as its call controller.
  static std::shared_ptr<CallKitManager> create(
      std::shared_ptr<platform::CallScreen> screen,
      std::shared_ptr<PushClock> clock = std::make_shared<MainQueueClock>());
  ~CallKitManager() override;

  // Main thread: a VoIP push joins the task list.
  void handleIncomingCall(const QVariantMap& payload) override;
  // Any thread: ends the call as the app's own hang-up (its end posts nothing).
  void endCallWithoutReason(const QUuid& uuid) override;
  void reportUnanswered(const QUuid& uuid);
  void startTimeoutSetting(const QUuid& uuid);
  void cancleTimeoutSetting();

  // Main thread.
  void setCallAnswers(std::weak_ptr<CallAnswers> answers) { answers_ = std::move(answers); }
  bool isCallStart() const { return isCallStart_; }
  const QUuid& uuid() const { return uuid_; }
  const QUuid& answeredUuid() const { return answeredUuid_; }
  const QVariantMap& callDic() const { return callDic_; }
  bool isCodeHangUp() const { return isCodeHangUp_; }
  // Whether no task is running or waiting.
  bool isIdle() const { return !currentTask_ && taskArr_.empty(); }

  // The call screen's provider, on "call".
  void performAnswerCallAction(const platform::CallAction& action) override;
  void performEndCallAction(const platform::CallAction& action) override;
  void didActivateAudioSession() override;
  void didDeactivateAudioSession() override;
  // The call observer, on main.
  void callChanged(const platform::Call& call) override;

 private:
  CallKitManager(std::shared_ptr<platform::CallScreen> screen, std::shared_ptr<PushClock> clock);
  void addSerialPerformTaskNotification();
  void performSerialListNextTask(const platform::Notification& notification);
  void postNotification(const QStringList& task);
  void postNotification(const char* name, const QVariantMap& info = {});
  // The call screen's provider, configured when first used.
  platform::CallScreen& provider();
  void answer(const platform::CallAction& action);
  void end(const platform::CallAction& action);
  // Step 8: reports the task's call.
  void reportNewCall(const QVariantMap& task, const QUuid& callUuid, const QString& name);

  std::shared_ptr<platform::CallScreen> callController_;
  std::shared_ptr<PushClock> clock_;
  bool providerConfigured_ = false;
  std::deque<QVariantMap> taskArr_;
  std::optional<QVariantMap> currentTask_;
  QUuid uuid_;
  QUuid answeredUuid_;
  QVariantMap callDic_;
  std::optional<platform::Call> call_;
  bool isCallStart_ = false;
  bool isCodeHangUp_ = false;
  std::weak_ptr<CallAnswers> answers_;
};

}  // namespace shell
