#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <mutex>
#include <vector>

namespace platform::testing {

// A desktop notification service that keeps what it is asked to show and to close; served on
// a private bus through FakeService.
class FakeNotificationServer : public QDBusVirtualObject {
 public:
  struct Shown {
    uint id;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireMs;
  };

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Kept only once answered: a test that saw it may then signal about it, after the reply.
    const QVariantList args = message.arguments();
    if (message.member() == "Notify" && args.size() == 8) {
      const uint id = nextId_++;
      if (!connection.send(message.createReply(QVariant::fromValue(id)))) return false;
      const std::lock_guard lock(mutex_);
      shown_.push_back({id, args[0].toString(), args[3].toString(), args[4].toString(),
                        args[5].toStringList(), qdbus_cast<QVariantMap>(args[6]), args[7].toInt()});
      return true;
    }
    if (message.member() == "CloseNotification" && args.size() == 1) {
      if (!connection.send(message.createReply())) return false;
      const std::lock_guard lock(mutex_);
      closed_.push_back(args[0].toUInt());
      return true;
    }
    return false;
  }

  std::vector<Shown> shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<uint> closed() const {
    const std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  uint nextId_ = 40;
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  std::vector<uint> closed_;
};

}  // namespace platform::testing
