#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace platform::testing {

// A message bus of the test's own (never the machine's session or system bus): a dbus-daemon
// that activates no services, stopped with the object. Its socket lies in a new folder inside
// `parent`, the system's temporary folder unless given.
class PrivateBus {
 public:
  explicit PrivateBus(const QString& parent = {});
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool isRunning() const { return !address_.isEmpty(); }
  const QString& address() const { return address_; }
  // A new connection under a name of its own; closed with the bus.
  QDBusConnection connect(const QString& name);

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QStringList connections_;
};

// Serves a fake service's objects from a thread of its own, so that the code under test may
// call it blocking from main.
class FakeService {
 public:
  FakeService(PrivateBus& bus, const QString& name, const QString& service);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  // Answers everything at `path` (and below it with `subPaths`); the object must outlive this.
  bool serve(const QString& path, QDBusVirtualObject* object, bool subPaths = false);
  QDBusConnection connection() const { return bus_; }

 private:
  void inThread(const std::function<void()>& work);

  QThread thread_;
  // Runs work on the thread; it goes once the thread has ended.
  QObject context_;
  QDBusConnection bus_;
  QString service_;
  QStringList paths_;
};

}  // namespace platform::testing
