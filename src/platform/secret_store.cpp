#include "platform/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/dlog.h"
#include "platform/user_defaults.h"

namespace platform {

struct SecretStore::State {
  State(UserDefaults& d, QString s, QStringList k)
      : defaults(d), service(std::move(s)), item(d.filePath()), keys(std::move(k)) {}

  UserDefaults& defaults;
  const QString service;
  const QString item;
  const QStringList keys;  // "name*" stands for every key that begins with "name"

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  Place place = Place::Unknown;
  bool loading = false;
  // In the keyring: every secret. Before it answered: those set since, still to be stored.
  // Null where a secret was removed.
  QJsonObject values;
  quint64 version = 0;  // of `values`, one more at every change
  quint64 storedVersion = 0;
  bool writing = false;
};

namespace {

using State = SecretStore::State;
using Place = SecretStore::Place;

// The one thread the keyring's jobs run on: QtKeychain runs every job of the process through
// one object, which lives in the thread that made the first job and needs its event loop there.
class KeyringThread {
 public:
  static KeyringThread& instance() {
    static KeyringThread thread;
    return thread;
  }
  ~KeyringThread() {
    thread_.quit();
    thread_.wait();
  }
  void run(std::function<void()> work) {
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
  }

 private:
  KeyringThread() {
    thread_.setObjectName(QStringLiteral("keyring"));
    context_.moveToThread(&thread_);
    thread_.start();
  }

  QThread thread_;
  QObject context_;
};

// Whether the session bus the keyring is reached through may be there. An address whose socket
// files are all missing (a console login, a test run) has none; other kinds of address cannot be
// told without connecting, which the keyring's job does.
bool sessionBusMayBeThere() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (address.isEmpty()) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
  }
  for (const QString& entry : address.split(u';', Qt::SkipEmptyParts)) {
    if (!entry.startsWith(QStringLiteral("unix:"))) return true;
    bool named = false;
    for (const QString& pair : entry.mid(5).split(u',')) {
      if (!pair.startsWith(QStringLiteral("path="))) continue;
      named = true;
      if (QFileInfo::exists(QUrl::fromPercentEncoding(pair.mid(5).toUtf8()))) return true;
    }
    if (!named) return true;
  }
  return false;
}

// From now on the secrets live in the settings file; those waiting in memory go there.
void fallBack(State& s, const QString& reason) {
  QJsonObject waiting;
  {
    std::lock_guard lock(s.mutex);
    s.place = Place::SettingsFile;
    waiting = std::exchange(s.values, {});
    s.storedVersion = s.version;
  }
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    if (it->isNull()) {
      s.defaults.remove(it.key());
    } else {
      s.defaults.setValue(it.key(), *it);
    }
  }
  if (!waiting.isEmpty()) s.defaults.synchronize();
  DLOG("no keyring (%s): the secrets stay in %s, readable by the user only", qPrintable(reason),
       qPrintable(s.defaults.filePath()));
  s.changed.notify_all();
}

bool isSecret(const State& s, const QString& key) {
  return std::any_of(s.keys.begin(), s.keys.end(), [&](const QString& secret) {
    return secret.endsWith(u'*') ? key.startsWith(secret.chopped(1)) : key == secret;
  });
}

// Once the keyring holds them, the settings file keeps no copy.
void removeFromFile(State& s, const QStringList& stored) {
  bool removed = false;
  for (const QString& key : stored) {
    if (!s.defaults.contains(key)) continue;
    s.defaults.remove(key);
    removed = true;
  }
  if (removed && s.defaults.synchronize())
    DLOG("secrets moved from %s to the keyring", qPrintable(s.defaults.filePath()));
}

// Keyring thread. One write at a time, of the latest values; a change meanwhile writes again.
void write(const std::shared_ptr<State>& s) {
  QJsonObject snapshot;
  quint64 version = 0;
  {
    std::lock_guard lock(s->mutex);
    if (s->writing || s->place != Place::Keyring || s->storedVersion == s->version) return;
    s->writing = true;
    version = s->version;
    snapshot = s->values;
  }
  QJsonObject kept;
  for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
    if (!it->isNull()) kept.insert(it.key(), *it);
  auto* job = new QKeychain::WritePasswordJob(s->service);
  job->setKey(s->item);
  job->setBinaryData(QJsonDocument(kept).toJson(QJsonDocument::Compact));
  QObject::connect(job, &QKeychain::Job::finished, [s, version, snapshot](QKeychain::Job* done) {
    {
      std::lock_guard lock(s->mutex);
      s->writing = false;
    }
    if (done->error() != QKeychain::NoError) return fallBack(*s, done->errorString());
    // Each write may have asked the user to unlock the keyring: the log says when they happen.
    DLOG("secrets written to the keyring");
    removeFromFile(*s, snapshot.keys());
    {
      std::lock_guard lock(s->mutex);
      s->storedVersion = std::max(s->storedVersion, version);
    }
    s->changed.notify_all();
    write(s);
  });
  job->start();
}

// Keyring thread. Values in the settings file are newer than the keyring's (written while it was
// away), and those set since the start newer still.
void readFinished(const std::shared_ptr<State>& s, QKeychain::ReadPasswordJob& job) {
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
    return fallBack(*s, job.errorString());
  const QJsonObject stored = QJsonDocument::fromJson(job.binaryData()).object();
  QJsonObject merged = stored;
  for (const QString& key : s->keys)
    if (!key.endsWith(u'*') && s->defaults.contains(key))
      merged.insert(key, s->defaults.value(key));
  {
    std::lock_guard lock(s->mutex);
    for (auto it = s->values.begin(); it != s->values.end(); ++it) merged.insert(it.key(), *it);
    s->values = merged;
    s->place = Place::Keyring;
    if (merged != stored) ++s->version;
    if (merged == stored) s->storedVersion = s->version;
  }
  s->changed.notify_all();
  if (merged == stored) {
    removeFromFile(*s, merged.keys());  // a copy a removal that failed left behind
  } else {
    write(s);
  }
}

void read(const std::shared_ptr<State>& s) {
  auto* job = new QKeychain::ReadPasswordJob(s->service);
  job->setKey(s->item);
  QObject::connect(job, &QKeychain::Job::finished, [s](QKeychain::Job* done) {
    readFinished(s, *static_cast<QKeychain::ReadPasswordJob*>(done));
  });
  job->start();
}

}  // namespace

SecretStore::SecretStore(UserDefaults& defaults, QString service, QStringList keys)
    : state_(std::make_shared<State>(defaults, std::move(service), std::move(keys))) {}

SecretStore::~SecretStore() {
  bool loading = false;
  {
    std::lock_guard lock(state_->mutex);
    loading = state_->loading;
  }
  if (loading && waitUntilStored(std::chrono::seconds(5))) return;
  std::unique_lock lock(state_->mutex);
  if (state_->storedVersion == state_->version) return;
  lock.unlock();
  fallBack(*state_, QStringLiteral("it did not answer in time"));
}

void SecretStore::load() {
  {
    std::lock_guard lock(state_->mutex);
    if (std::exchange(state_->loading, true)) return;
  }
  if (!sessionBusMayBeThere()) return fallBack(*state_, QStringLiteral("no session bus"));
  KeyringThread::instance().run([s = state_] { read(s); });
}

bool SecretStore::waitUntilLoaded(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout,
                                  [this] { return state_->place != Place::Unknown; });
}

bool SecretStore::waitUntilStored(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, timeout, [this] {
    return state_->place != Place::Unknown && state_->storedVersion == state_->version;
  });
}

SecretStore::Place SecretStore::place() const {
  std::lock_guard lock(state_->mutex);
  return state_->place;
}

QString SecretStore::string(const QString& key) const {
  std::unique_lock lock(state_->mutex);
  if (state_->values.contains(key)) return state_->values.value(key).toString();
  if (state_->place != Place::Keyring) {
    lock.unlock();
    return state_->defaults.string(key);
  }
  // A secret of a key not known at the start (a name's) moves over when first asked for.
  if (!isSecret(*state_, key) || !state_->defaults.contains(key)) return {};
  const QJsonValue value = state_->defaults.value(key);
  state_->values.insert(key, value);
  ++state_->version;
  lock.unlock();
  KeyringThread::instance().run([s = state_] { write(s); });
  return value.toString();
}

void SecretStore::setString(const QString& key, const QString& value) { set(key, value); }

void SecretStore::remove(const QString& key) { set(key, QJsonValue::Null); }

void SecretStore::set(const QString& key, const QJsonValue& value) {
  std::unique_lock lock(state_->mutex);
  if (state_->place == Place::SettingsFile) {
    lock.unlock();
    if (value.isNull()) return state_->defaults.remove(key);
    return state_->defaults.setValue(key, value);
  }
  if (state_->values.contains(key) && state_->values.value(key) == value) return;
  // Removing what the keyring does not hold would only write it again.
  if (value.isNull() && state_->place == Place::Keyring && !state_->values.contains(key) &&
      !state_->defaults.contains(key))
    return;
  state_->values.insert(key, value);
  ++state_->version;
  if (state_->place == Place::Unknown) return;  // stored once the keyring has answered
  lock.unlock();
  KeyringThread::instance().run([s = state_] { write(s); });
}

}  // namespace platform
