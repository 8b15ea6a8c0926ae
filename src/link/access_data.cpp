/*
 * Runs relay sessions on worker threads and keeps at most one of them current. init() stores the
 * credentials and callback; start() stops the current session, joins workers that have finished
 * and opens a session from the stored values; sends go to whichever session is current. A replaced
 * session stays in workers_ until it is reaped or end() collects it. mutex_ guards this state, but
 * sending and the joins of end() happen outside it.
 */
#include "link/access_data.h"

#include <stdexcept>

#include "platform/app_exit.h"
#include "platform/config.h"
#include "platform/dlog.h"

namespace devlink {

AccessData& AccessData::getInstance() {
  static AccessData instance;
  // A static initialiser runs once, so the exit handler is registered a single time however often
  // this is called.
  [[maybe_unused]] static const bool endsWithTheApp =
      (platform::AppExit::add([] { instance.end(); }), true);
  return instance;
}

AccessData::~AccessData() { end(); }

void AccessData::end() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    // Taking the list out under the lock lets the joins run without it: a worker calling back into
    // this class could otherwise never finish. A second end() finds the list empty.
    workers.swap(workers_);
    current_.reset();
  }
  for (auto& w : workers) {
    w.session->abandon();
    // A thread cannot join itself. The detached one keeps its session alive through the pointer
    // its lambda captured.
    if (w.thread.get_id() == std::this_thread::get_id()) {
      w.thread.detach();
    } else {
      w.thread.join();
    }
  }
}

int AccessData::init(std::string uid, std::string token, AccessDataCallback callback) {
  // A refusal leaves the values of the previous init in place.
  if (!RelaySession::validCredential(uid) || !RelaySession::validCredential(token)) {
    DLOG("relay init refused: uid or token longer than %zu bytes or holding a zero byte",
         RelaySession::kMaxCredential);
    return -1;
  }
  std::lock_guard lock(mutex_);
  uid_ = std::move(uid);
  token_ = std::move(token);
  callback_ = std::move(callback);
  initialised_ = true;
  return 0;
}

int64_t AccessData::start() {
  std::lock_guard lock(mutex_);
  if (!initialised_ || ended_) return -1;
  if (current_) current_->stop();
  reapFinishedWorkers();
  std::shared_ptr<RelaySession> session;
  try {
    session = RelaySession::create(server_.value_or(platform::Config::get().relay), uid_, token_,
                                   callback_);
    workers_.push_back(Worker{session, std::thread([session] { session->run(); })});
  } catch (const std::runtime_error& e) {
    // No descriptor (or thread) left for a session's event loop: this start fails, a later one
    // may find them free again.
    DLOG("relay session for %s not started: %s", uid_.c_str(), e.what());
    // The old session was already stopped above, so sends now report NotRegistered.
    current_.reset();
    return -1;
  }
  current_ = session;
  DLOG("relay session %lld for %s", static_cast<long long>(session->id()), uid_.c_str());
  return static_cast<int64_t>(session->id());
}

int AccessData::stop() {
  std::lock_guard lock(mutex_);
  if (current_) current_->stop();
  return 0;
}

int AccessData::startAV() { return sendCmdData(CommandCodeStartAV, {}); }

int AccessData::stopAV() { return sendCmdData(CommandCodeStopAV, {}); }

int AccessData::sendAccAudioData(std::span<const uint8_t> audio) {
  return sendCmdData(CommandCodeAccAudioData, audio);
}

int AccessData::sendCmdData(int cmd, std::span<const uint8_t> payload) {
  // The shared pointer keeps the session alive through the send even if another thread replaces
  // it.
  const auto session = current();
  if (!session) return RelaySession::NotRegistered;
  return session->send(cmd, payload);
}

std::shared_ptr<RelaySession> AccessData::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::shared_ptr<RelaySession> AccessData::session(int64_t id) const {
  std::lock_guard lock(mutex_);
  if (!current_ || static_cast<int64_t>(current_->id()) != id) return nullptr;
  return current_;
}

void AccessData::reapFinishedWorkers() {
  std::erase_if(workers_, [](Worker& w) {
    // Skips running sessions, so start() does not wait for them, and the calling thread's own
    // worker, which a later pass can join.
    if (!w.session->finished() || w.thread.get_id() == std::this_thread::get_id()) return false;
    w.thread.join();
    return true;
  });
}

}  // namespace devlink
