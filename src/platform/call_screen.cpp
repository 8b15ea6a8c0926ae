/*
 * Keeps the state of each call on a serial queue and moves it from ringing to connected or ended.
 * A user's choice changes nothing by itself: `deliver` hands the delegate an action, and its
 * fulfilment or failure comes back through `completed`, which calls `change`. Reports of new and
 * ended calls reach `change` directly. `change` then passes a copy of the news to main for the
 * faces and the observer. The mutex guards the configuration and the delegate pointers, while
 * `calls_` needs none because only work on the queue touches it.
 */
#include "platform/call_screen.h"

#include "platform/call_screen_desktop.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"

namespace platform {
namespace {

std::shared_ptr<CallScreen>& sharedInstance() {
  static std::shared_ptr<CallScreen> instance;
  return instance;
}

}  // namespace

void CallAction::fulfill() const {
  if (auto screen = screen_.lock()) {
    // The action holds its screen weakly, so a kept action does not prolong the screen's life, and
    // does nothing once it is gone. The action is copied because the delegate's reference may not
    // last until the queue runs this.
    screen->onCallQueue([screen, action = *this] { screen->completed(action, true); });
  }
}

void CallAction::fail() const {
  if (auto screen = screen_.lock()) {
    screen->onCallQueue([screen, action = *this] { screen->completed(action, false); });
  }
}

CallScreen::CallScreen() = default;

CallScreen::~CallScreen() = default;

void CallScreen::setConfiguration(const CallProviderConfiguration& configuration) {
  std::lock_guard lock(mutex_);
  configuration_ = configuration;
}

CallProviderConfiguration CallScreen::configuration() const {
  std::lock_guard lock(mutex_);
  return configuration_;
}

void CallScreen::setDelegate(std::weak_ptr<CallProviderDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

void CallScreen::setObserver(std::weak_ptr<CallObserverDelegate> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::shared_ptr<CallProviderDelegate> CallScreen::delegate() const {
  std::lock_guard lock(mutex_);
  // The strong pointer keeps the delegate alive for the length of the caller's use; it is null
  // when none was set or it is gone.
  return delegate_.lock();
}

bool CallScreen::holds(const QUuid& uuid) const {
  const auto it = calls_.find(uuid);
  // Ended calls stay in the map but are not held, so their UUID may ring again.
  return it != calls_.end() && it->second.state != State::Ended;
}

void CallScreen::reportNewIncomingCall(const QUuid& uuid, const CallUpdate& update,
                                       Completion completion) {
  queue_.async([this, uuid, update, completion = std::move(completion)] {
    if (uuid.isNull() || holds(uuid)) {
      // A null UUID is refused with this same text.
      if (completion) completion(QStringLiteral("the call exists already"));
      return;
    }
    // Stored before the completion runs, and replaces an ended call's entry under the same UUID.
    // `change` then finds Ringing as both the old and the new state, which it treats as the start
    // of a ring.
    calls_[uuid] = Held{update, State::Ringing};
    // The reporter hears of the ring before anyone can answer it.
    if (completion) completion({});
    change(uuid, State::Ringing);
  });
}

void CallScreen::reportCallEnded(const QUuid& uuid, CallEndedReason reason) {
  queue_.async([this, uuid, reason] {
    // A second report for the same call, or one after the user ended it, stops here, so the
    // observer hears of one end.
    if (!holds(uuid)) return;
    DLOG("call ended, reason %d", int(reason));
    change(uuid, State::Ended);
  });
}

void CallScreen::requestEndCallTransaction(const QUuid& uuid, Completion completion) {
  queue_.async([this, uuid, completion = std::move(completion)] {
    const QString error = holds(uuid) ? QString() : QStringLiteral("no such call");
    if (error.isEmpty()) deliver(CallAction::Kind::End, uuid);
    // An empty error means that the call was held when the request ran, not that it has ended: the
    // delegate may fulfil the action later, or fail it.
    if (completion) MainQueue::async([completion, error] { completion(error); });
  });
}

void CallScreen::userAnswer(const QUuid& uuid) {
  queue_.async([this, uuid] {
    const auto it = calls_.find(uuid);
    if (it != calls_.end() && it->second.state == State::Ringing) {
      deliver(CallAction::Kind::Answer, uuid);
    }
  });
}

void CallScreen::userEnd(const QUuid& uuid) {
  queue_.async([this, uuid] {
    if (holds(uuid)) deliver(CallAction::Kind::End, uuid);
  });
}

void CallScreen::userStartCall(const QUuid& uuid, const QString& handle) {
  queue_.async([this, uuid, handle] {
    if (uuid.isNull() || holds(uuid)) return;
    // The call gets no entry in `calls_`, so when the delegate finishes this action `completed`
    // finds nothing and returns.
    if (auto d = delegate())
      d->performStartCallAction(
          CallAction(CallAction::Kind::Start, uuid, weak_from_this(), handle));
  });
}

void CallScreen::deliver(CallAction::Kind kind, const QUuid& uuid) {
  const CallAction action(kind, uuid, weak_from_this());
  auto d = delegate();
  if (!d) {
    // With nobody to carry it out the action fails at once, without another trip through the
    // queue: an answer then ends the call, while an end leaves it as it was.
    completed(action, false);
    return;
  }
  if (kind == CallAction::Kind::Answer) {
    d->performAnswerCallAction(action);
  } else {
    d->performEndCallAction(action);
  }
}

void CallScreen::completed(const CallAction& action, bool fulfilled) {
  const auto it = calls_.find(action.callUUID());
  // The call may have ended while the delegate worked on the action; a late answer must not bring
  // it back.
  if (it == calls_.end() || it->second.state == State::Ended) return;
  // Read now, because `change` overwrites the state.
  const bool wasConnected = it->second.state == State::Connected;
  if (action.kind() == CallAction::Kind::Answer) {
    // Two answers can be delivered before the first is fulfilled; the second finds the call
    // connected and is ignored.
    if (it->second.state != State::Ringing) return;
    // An answer that cannot be carried out ends the call.
    change(action.callUUID(), fulfilled ? State::Connected : State::Ended);
    if (fulfilled) {
      if (auto d = delegate()) d->didActivateAudioSession();
    }
    return;
  }
  // A failed end leaves the call ringing or connected, and it can be ended again.
  if (!fulfilled) return;
  change(action.callUUID(), State::Ended);
  if (wasConnected) {
    if (auto d = delegate()) d->didDeactivateAudioSession();
  }
}

void CallScreen::change(const QUuid& uuid, State state) {
  Held& held = calls_[uuid];
  const State before = held.state;
  held.state = state;
  // A call that goes from connected to ended reports both flags true. One that ends while ringing
  // reports only `hasEnded`, which tells an unanswered or declined call from a finished one.
  const bool connected = state == State::Connected || before == State::Connected;
  const Call call{uuid, connected, state == State::Ended};
  std::weak_ptr<CallObserverDelegate> observer;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
  }
  // Main gets copies, so it never reads `calls_`. Screen and observer are held weakly, and the
  // task does nothing if the screen is gone by then.
  MainQueue::async([weak = weak_from_this(), observer, call, state, before, update = held.update] {
    auto self = weak.lock();
    if (!self) return;
    if (state == State::Ringing) {
      self->showRinging(call.uuid, update);
    } else if (before == State::Ringing) {
      self->withdraw(call.uuid);
    }
    if (auto o = observer.lock()) o->callChanged(call);
  });
}

std::shared_ptr<CallScreen> CallScreen::shared() {
  // Made on first use, and again after `setShared` was given null.
  if (!sharedInstance()) sharedInstance() = std::make_shared<DesktopCallScreen>();
  return sharedInstance();
}

void CallScreen::setShared(std::shared_ptr<CallScreen> screen) {
  sharedInstance() = std::move(screen);
}

void FakeCallScreen::reportNewIncomingCall(const QUuid& uuid, const CallUpdate& update,
                                           Completion completion) {
  {
    std::lock_guard lock(mutex_);
    if (refusals_ > 0) {
      --refusals_;
      // The refusal is counted at the call itself but told on the call queue, as a real answer
      // would be. The report never reaches the base class, so nothing rings and `reports_` stays
      // as it was.
      onCallQueue([completion] {
        if (completion) completion(QStringLiteral("refused"));
      });
      return;
    }
  }
  CallScreen::reportNewIncomingCall(uuid, update,
                                    [this, uuid, update, completion](const QString& error) {
                                      if (error.isEmpty()) {
                                        // Recorded before the caller's completion runs, so a test
                                        // woken by it finds the report. The lock ends with this
                                        // block, because the completion may call `reports`, which
                                        // takes the same mutex.
                                        std::lock_guard lock(mutex_);
                                        reports_.emplace_back(uuid, update);
                                      }
                                      if (completion) completion(error);
                                    });
}

void FakeCallScreen::reportCallEnded(const QUuid& uuid, CallEndedReason reason) {
  {
    std::lock_guard lock(mutex_);
    ended_.push_back({uuid, reason});
  }
  CallScreen::reportCallEnded(uuid, reason);
}

void FakeCallScreen::requestEndCallTransaction(const QUuid& uuid, Completion completion) {
  {
    std::lock_guard lock(mutex_);
    endTransactions_.push_back(uuid);
  }
  CallScreen::requestEndCallTransaction(uuid, std::move(completion));
}

void FakeCallScreen::refuseReports(int count) {
  std::lock_guard lock(mutex_);
  refusals_ = count;
}

std::vector<std::pair<QUuid, CallUpdate>> FakeCallScreen::reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

std::vector<FakeCallScreen::Ended> FakeCallScreen::endedReports() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::vector<QUuid> FakeCallScreen::endTransactions() const {
  std::lock_guard lock(mutex_);
  return endTransactions_;
}

// No lock: the base class calls this and `withdraw` on main, where `ringing` is read too.
void FakeCallScreen::showRinging(const QUuid& uuid, const CallUpdate&) { ringing_.push_back(uuid); }

void FakeCallScreen::withdraw(const QUuid& uuid) { std::erase(ringing_, uuid); }

}  // namespace platform
