#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial_queue.h"

namespace platform {

// How the call screen presents the app's calls.
struct CallProviderConfiguration {
  enum HandleType { Generic = 1, PhoneNumber = 2, EmailAddress = 3 };

  QString localizedName;
  bool supportsVideo = false;
  int maximumCallsPerCallGroup = 1;
  std::vector<HandleType> supportedHandleTypes;
  // PNG.
  QByteArray iconTemplateImageData;
};

// Who calls, as the call screen shows it.
struct CallUpdate {
  CallProviderConfiguration::HandleType handleType = CallProviderConfiguration::PhoneNumber;
  QString handleValue;
  bool hasVideo = false;
  QString localizedCallerName;
};

enum class CallEndedReason { Failed = 1, RemoteEnded = 2, Unanswered = 3 };

// A call as the call observer reports it.
struct Call {
  QUuid uuid;
  bool hasConnected = false;
  bool hasEnded = false;
};

class CallScreen;

// A start, an answer or an end of one call, asked for by the user on the call screen or by the
// app; it takes effect when the provider's delegate fulfils it. Fulfil or fail once, from any
// thread.
class CallAction {
 public:
  enum class Kind { Start, Answer, End };

  Kind kind() const { return kind_; }
  const QUuid& callUUID() const { return uuid_; }
  // Whom a start calls; empty for the others.
  const QString& handleValue() const { return handle_; }
  void fulfill() const;
  void fail() const;

 private:
  friend class CallScreen;
  CallAction(Kind kind, QUuid uuid, std::weak_ptr<CallScreen> screen, QString handle = {})
      : kind_(kind), uuid_(uuid), handle_(std::move(handle)), screen_(std::move(screen)) {}

  Kind kind_;
  QUuid uuid_;
  QString handle_;
  std::weak_ptr<CallScreen> screen_;
};

// The provider's delegate: called on the call screen's serial queue "call".
class CallProviderDelegate {
 public:
  virtual ~CallProviderDelegate() = default;
  virtual void performStartCallAction(const CallAction& action) { action.fail(); }
  virtual void performAnswerCallAction(const CallAction& action) { action.fail(); }
  virtual void performEndCallAction(const CallAction& action) { action.fail(); }
  virtual void didActivateAudioSession() {}
  virtual void didDeactivateAudioSession() {}
};

// The call observer's delegate: every change of a call, on main.
class CallObserverDelegate {
 public:
  virtual ~CallObserverDelegate() = default;
  virtual void callChanged(const Call& /*call*/) {}
};

// The phone's system call screen: the app reports incoming calls and their ends (the provider),
// asks for ends (the controller's end-call transactions) and follows every call (the observer).
// The user answers or ends a call on the screen's faces, which become actions for the
// provider's delegate. Calls live on the serial queue "call"; the faces run on main. This base
// has no faces; subclasses show a ringing call and withdraw it. Make it with make_shared.
class CallScreen : public std::enable_shared_from_this<CallScreen> {
 public:
  using Completion = std::function<void(const QString& error)>;

  CallScreen();
  virtual ~CallScreen();
  CallScreen(const CallScreen&) = delete;
  CallScreen& operator=(const CallScreen&) = delete;

  void setConfiguration(const CallProviderConfiguration& configuration);
  CallProviderConfiguration configuration() const;
  // Before the first report.
  void setDelegate(std::weak_ptr<CallProviderDelegate> delegate);
  void setObserver(std::weak_ptr<CallObserverDelegate> observer);

  // Rings a new call; the completion runs on "call" with an empty error when it rings. A UUID
  // the screen still holds (ringing or connected) is refused.
  virtual void reportNewIncomingCall(const QUuid& uuid, const CallUpdate& update,
                                     Completion completion);
  // The call ended without the user: it leaves the screen, no action is asked for.
  virtual void reportCallEnded(const QUuid& uuid, CallEndedReason reason);
  // An end-call transaction: the provider's delegate gets an end action for the call; the
  // completion runs on main, with an error when the screen holds no such call.
  virtual void requestEndCallTransaction(const QUuid& uuid, Completion completion);

  // What the faces do: the user answered a ringing call, or declined or hung up a call.
  void userAnswer(const QUuid& uuid);
  void userEnd(const QUuid& uuid);
  // The user called `handle` back from the screen's list of calls: the provider's delegate gets
  // a start action. The screen keeps no outgoing calls, so its outcome changes nothing here.
  void userStartCall(const QUuid& uuid, const QString& handle);

  // The process-wide call screen: the desktop's unless replaced (tests).
  static std::shared_ptr<CallScreen> shared();
  static void setShared(std::shared_ptr<CallScreen> screen);

 protected:
  // On main: the call rings, or stopped ringing (answered or ended).
  virtual void showRinging(const QUuid& /*uuid*/, const CallUpdate& /*update*/) {}
  virtual void withdraw(const QUuid& /*uuid*/) {}
  void onCallQueue(std::function<void()> work) { queue_.async(std::move(work)); }

 private:
  friend class CallAction;
  enum class State { Ringing, Connected, Ended };
  struct Held {
    CallUpdate update;
    State state = State::Ringing;
  };

  // On "call".
  void deliver(CallAction::Kind kind, const QUuid& uuid);
  void completed(const CallAction& action, bool fulfilled);
  void change(const QUuid& uuid, State state);
  bool holds(const QUuid& uuid) const;
  std::shared_ptr<CallProviderDelegate> delegate() const;

  mutable std::mutex mutex_;
  CallProviderConfiguration configuration_;
  std::weak_ptr<CallProviderDelegate> delegate_;
  std::weak_ptr<CallObserverDelegate> observer_;
  std::map<QUuid, Held> calls_;  // on "call"
  // Last: its destruction runs what is queued while the rest still stands.
  SerialQueue queue_{"call"};
};

// Stands in for the call screen in tests: keeps every report and request, refuses reports on
// demand, and lets the test answer and end calls as the user would.
class FakeCallScreen : public CallScreen {
 public:
  struct Ended {
    QUuid uuid;
    CallEndedReason reason;
  };

  void reportNewIncomingCall(const QUuid& uuid, const CallUpdate& update,
                             Completion completion) override;
  void reportCallEnded(const QUuid& uuid, CallEndedReason reason) override;
  void requestEndCallTransaction(const QUuid& uuid, Completion completion) override;

  // The next `count` reports are refused.
  void refuseReports(int count);
  // Reports that rang, in order, with their callers.
  std::vector<std::pair<QUuid, CallUpdate>> reports() const;
  std::vector<Ended> endedReports() const;
  std::vector<QUuid> endTransactions() const;
  // The calls ringing now (shown, not yet withdrawn); main thread.
  const std::vector<QUuid>& ringing() const { return ringing_; }

 protected:
  void showRinging(const QUuid& uuid, const CallUpdate& update) override;
  void withdraw(const QUuid& uuid) override;

 private:
  mutable std::mutex mutex_;
  int refusals_ = 0;
  std::vector<std::pair<QUuid, CallUpdate>> reports_;
  std::vector<Ended> ended_;
  std::vector<QUuid> endTransactions_;
  std::vector<QUuid> ringing_;
};

}  // namespace platform
