// A second start of the app hands the running one its URL as a line on a local socket; whatever
// a program of this user writes there is read line by line. Each input is what one connection
// writes, then a line of its own that closes it: every line before is opened, or the connection
// is dropped for a line past the limit.
#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/url_forwarding.h"
#include "fuzz_application.h"

namespace {

// Each of an input's two waits; together below libFuzzer's -timeout in scripts/run-fuzzers.sh.
constexpr int kWaitMs = 2000;

struct Running {
  std::vector<QUrl> opened;
  UrlForwarding forwarding{[this](const QUrl& url) { opened.push_back(url); }};
};

Running& running() {
  static Running* made = [] {
    startApplication<QCoreApplication>("hand_over_fuzz");
    // The meeting point lies in the config folder's own run folder.
    static QTemporaryDir home;
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    qunsetenv("XDG_RUNTIME_DIR");
    auto* r = new Running;
    if (!r->forwarding.error().isEmpty()) __builtin_trap();
    return r;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& r = running();
  r.opened.clear();
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QUrl last(QStringLiteral("porchlight://fuzz/end"));
  QLocalSocket second;
  second.connectToServer(r.forwarding.path());
  if (!second.waitForConnected(kWaitMs)) __builtin_trap();
  // The input's last line ends where the closing one starts.
  second.write(bytes + '\n' + last.toEncoded() + '\n');
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if ((!r.opened.empty() && r.opened.back() == last) ||
        second.state() == QLocalSocket::UnconnectedState)
      loop.quit();
  });
  poll.start(0);
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  const qsizetype lines = bytes.count('\n') + 2;
  const bool dropped = second.state() == QLocalSocket::UnconnectedState;
  if (!dropped && (r.opened.empty() || r.opened.back() != last)) __builtin_trap();
  // Each line opens once; a dropped connection opens only the lines before the long one.
  if (dropped ? qsizetype(r.opened.size()) >= lines : qsizetype(r.opened.size()) != lines)
    __builtin_trap();
  return 0;
}
