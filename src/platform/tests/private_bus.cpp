/*
 * Starts a dbus-daemon on a configuration written into a temporary folder, hands out named
 * connections to it, and serves virtual objects from a separate thread. The address is the one
 * sign of success: each early return in the constructor leaves it empty, and isRunning() reads
 * just that. A FakeService takes its connection from the bus, then registers and unregisters its
 * objects through a blocking hop to its own thread.
 */
#include "private_bus.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>

#include "platform/testing/child_process.h"
namespace platform::testing {

PrivateBus::PrivateBus(const QString& parent)
    : dir_(parent.isEmpty() ? QDir::tempPath() + "/bus-XXXXXX" : parent + "/bus-XXXXXX") {
  const QString config = dir_.filePath("bus.conf");
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                 .arg(dir_.path())
                 .toUtf8());
  file.close();
  endWithThisProcess(daemon_);
  daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
  if (!daemon_.waitForStarted()) return;
  // Waits for a whole line, as output may come in pieces. The loop also ends when the wait fails,
  // by timeout or because the daemon exited.
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead()) {
  }
  address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
  for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
  daemon_.terminate();
  daemon_.waitForFinished();
}

QDBusConnection PrivateBus::connect(const QString& name) {
  connections_ << name;
  return QDBusConnection::connectToBus(address_, name);
}

FakeService::FakeService(PrivateBus& bus, const QString& name, const QString& service)
    : bus_(bus.connect(name)), service_(service) {
  context_.moveToThread(&thread_);
  thread_.start();
  bus_.registerService(service);
}

FakeService::~FakeService() {
  // Registered and unregistered on the service's thread, whose end frees what Qt left to it.
  inThread([this] {
    for (const QString& path : paths_) bus_.unregisterObject(path);
  });
  bus_.unregisterService(service_);
  thread_.quit();
  thread_.wait();
}

bool FakeService::serve(const QString& path, QDBusVirtualObject* object, bool subPaths) {
  object->moveToThread(&thread_);
  paths_ << path;
  bool served = false;
  inThread([&] {
    served = bus_.registerVirtualObject(
        path, object, subPaths ? QDBusConnection::SubPath : QDBusConnection::SingleNode);
  });
  return served;
}

// Returns once `work` has run, so callers may capture locals by reference. It needs the thread's
// event loop, so it has to come after start() and before quit(), and calling it from that same
// thread would deadlock.
void FakeService::inThread(const std::function<void()>& work) {
  QMetaObject::invokeMethod(&context_, work, Qt::BlockingQueuedConnection);
}

}  // namespace platform::testing
