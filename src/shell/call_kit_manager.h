#pragma once

#include <QObject>
#include <QUuid>
#include <QVariantMap>
#include <deque>
#include <memory>
#include <optional>

#include "live/system_call_ender.h"
#include "platform/call_screen.h"
#include "shell/incoming_call_handler.h"
#include "shell/push_service.h"

namespace shell {

// Rings each doorbell press on the system call screen, one call at a time. Pushes queue as
// tasks on main: a task starts when the one before it is done, and is done once the call screen
// has answered its report, so two pushes never report two calls at once. A newer call ends a
// ringing one as unanswered and ends an answered one before it rings 0.25 s later; an
// unanswered call stops after 30 countdown ticks. All its state lives on main: the call
// screen's calls on its queue "call" hop there first, once, and its signals come on main.
// Make it with create().
class CallKitManager : public QObject,
                       public live::SystemCallEnder,
                       public IncomingCallHandler,
                       public platform::CallProviderDelegate,
                       public platform::CallObserverDelegate,
                       public std::enable_shared_from_this<CallKitManager> {
  Q_OBJECT

 public:
  static constexpr int kRingTicks = 30;
  static constexpr int kRequeueMs = 250;
  // Calls waiting behind the one being reported. Each rings one after the other and ends the one
  // before it, so a burst keeps only its newest; the older are dropped unrung.
  static constexpr size_t kWaitingKept = 3;

  // The process-wide one on the desktop's call screen, made on first use; main thread.
  static std::shared_ptr<CallKitManager> instance();
  static void setInstance(std::shared_ptr<CallKitManager> manager);
  // Takes `screen` as its call controller.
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
  bool isCallStart() const { return isCallStart_; }
  const QUuid& uuid() const { return uuid_; }
  const QUuid& answeredUuid() const { return answeredUuid_; }
  const QVariantMap& callDic() const { return callDic_; }
  bool isCodeHangUp() const { return isCodeHangUp_; }
  // Whether no task is running or waiting.
  bool isIdle() const { return !currentTask_ && taskArr_.empty(); }
  size_t waiting() const { return taskArr_.size(); }

  // The call screen's provider, on "call".
  void performAnswerCallAction(const platform::CallAction& action) override;
  void performEndCallAction(const platform::CallAction& action) override;
  void didActivateAudioSession() override;
  void didDeactivateAudioSession() override;
  // The call observer, on main.
  void callChanged(const platform::Call& call) override;

 signals:
  // The user answered `callUuid` on the call screen; `payload` is its push.
  void incomingAnswer(const QVariantMap& payload, const QUuid& callUuid);
  // An answered call ended on the call screen, or is being ended for a newer one.
  void incomingConversationEnd();
  void incomingAudioSessionActivate();
  void incomingAudioSessionDeactivate();

 private:
  enum class TaskStep { Start, End };
  CallKitManager(std::shared_ptr<platform::CallScreen> screen, std::shared_ptr<PushClock> clock);
  // Start: runs the next task unless one is in progress. End: the task in progress is done
  // (`id` names it in the log), and the next one runs.
  void performSerialListNextTask(TaskStep step, const QString& id);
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
};

}  // namespace shell
