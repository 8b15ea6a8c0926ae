/*
 * Runs a private PulseAudio daemon whose configuration, socket and log all lie in one temporary
 * folder. The constructor writes the configuration once, and each start launches a daemon on it
 * and waits for the socket to appear. Since the folder stays the same, so does the address across
 * a stop and a new start.
 */
#include "platform/testing/own_sound_server.h"

#include <QFile>
#include <QFileInfo>

#include "platform/testing/child_process.h"
#include "platform/testing/wait.h"

namespace platform::testing {
namespace {

// %1 becomes the socket's path. The remap gives the null sink's monitor a source of its own, named
// mic, to be the default.
constexpr char kConfig[] =
    "load-module module-null-sink sink_name=null rate=48000\n"
    "load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
    "set-default-sink null\n"
    "load-module module-remap-source master=null.monitor source_name=mic\n"
    "set-default-source mic\n";

// Whatever exists and is neither a file nor a folder passes.
bool isSocket(const QString& path) {
  const QFileInfo info(path);
  return info.exists() && !info.isFile() && !info.isDir();
}

}  // namespace

OwnSoundServer::OwnSoundServer() {
  QFile config(dir_.filePath("default.pa"));
  if (config.open(QIODevice::WriteOnly)) {
    config.write(QString::fromLatin1(kConfig).arg(dir_.filePath("native")).toUtf8());
  }
}

OwnSoundServer::~OwnSoundServer() { stop(); }

bool OwnSoundServer::start() {
  if (daemon_) return true;
  // Its home and runtime folder are the test's: no cookie, pid file or socket of another server.
  daemon_ = std::make_unique<SpawnedDaemon>(
      QStringList{"env", "HOME=" + dir_.path(), "PULSE_RUNTIME_PATH=" + dir_.path(), "pulseaudio",
                  "-n", "-F", dir_.filePath("default.pa"), "--daemonize=no", "--exit-idle-time=-1",
                  "--disallow-exit", "--no-cpu-limit", "--log-target=stderr"},
      dir_.filePath("pulseaudio.log"));
  if (!daemon_->started()) return false;
  // A loaded machine can take many seconds.
  return waitOffMain([this] { return isSocket(dir_.filePath("native")); }, 120000);
}

void OwnSoundServer::stop() {
  daemon_.reset();  // SIGTERM, then waits for it
  // A socket left behind would end the next start's wait before the new daemon listens.
  QFile::remove(dir_.filePath("native"));
}

QString OwnSoundServer::address() const { return "unix:" + dir_.filePath("native"); }

void OwnSoundServer::use() const { qputenv("PULSE_SERVER", address().toUtf8()); }

// Each start truncates the file, so this holds the latest run only.
QByteArray OwnSoundServer::log() const {
  QFile file(dir_.filePath("pulseaudio.log"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace platform::testing
