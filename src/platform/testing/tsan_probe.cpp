// Proof that the thread sanitizer is live for our work wherever it runs: handed to the main
// queue, run by a Qt timer on main, or run by a Qt signal on a thread Qt made. In each mode two
// threads touch a plain int; the main thread reads it.
//   async-race, after-race: a thread hands the read to the main queue, then writes.
//   timer-race: a std::thread writes and raises a relaxed flag, which a QTimer slot on main
//     polls before it reads.
//   copy-race: the same, both sides copying with the C library (memset, memcpy).
//   reply-race: the same from a QNetworkReply's finished handler of ours, on a QThread with its
//     own network access manager.
// Nothing orders those writes and reads, so the sanitizer must report each, whatever the
// suppressions and runtime flags hide of Qt. The ordered modes write first and then hand over
// (through the main queue, or a flag raised with release and read with acquire): no report.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/main_queue.h"

namespace {

int value = 0;  // plain on purpose
int seen = -1;

void readOnMain() {
  seen = value;
  QCoreApplication::quit();
}

// Raised, relaxed, once the unordered write is done: the read on main waits for it, so the write
// always comes first and none of Qt's later wake-ups can order the read before it. On a busy
// machine the queued read could otherwise run first and go unreported.
std::atomic<bool> wroteUnordered{false};

void readOnceWritten() {
  while (!wroteUnordered.load(std::memory_order_relaxed)) std::this_thread::yield();
  readOnMain();
}

void handOver(bool ordered, const std::function<void(std::function<void()>)>& post) {
  if (ordered) {
    value = 1;
    post(readOnMain);
    return;
  }
  post(readOnceWritten);
  value = 2;
  wroteUnordered.store(true, std::memory_order_relaxed);
}

void throughMainQueue(bool ordered, bool delayed) {
  std::thread writer([=] {
    handOver(ordered, [delayed](std::function<void()> work) {
      if (delayed) {
        platform::MainQueue::after(1, std::move(work));
      } else {
        platform::MainQueue::async(std::move(work));
      }
    });
  });
  QCoreApplication::exec();
  writer.join();
}

// The flag a writer raises once it has written `value`: with release and acquire it orders the
// write before the read; relaxed, it orders nothing.
struct Written {
  std::atomic<bool> raised{false};
  std::atomic<bool> read{false};
  void raise(bool ordered) {
    raised.store(true, ordered ? std::memory_order_release : std::memory_order_relaxed);
  }
  bool isRaised(bool ordered) const {
    return raised.load(ordered ? std::memory_order_acquire : std::memory_order_relaxed);
  }
};

// A timer on main polls the flag and reads once it is raised.
void readWhenRaised(Written& written, bool ordered, QTimer& poll) {
  QObject::connect(&poll, &QTimer::timeout, [&written, ordered] {
    if (!written.isRaised(ordered) || written.read) return;
    readOnMain();
    written.read = true;
  });
  poll.start(1);
}

// As throughTimer, but both sides copy through the C library, as our buffers of pictures and
// sound do: the sanitizer sees those copies only in its memcpy interceptor.
void copyThroughTimer(bool ordered) {
  static char shared[64];
  static char out[64];
  const size_t size = sizeof shared - (seen & 1);  // not a constant, so the copy is a call
  Written written;
  std::thread writer([&] {
    std::memset(shared, 2, size);
    written.raise(ordered);
  });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!written.isRaised(ordered) || written.read) return;
    std::memcpy(out, shared, size);
    value = out[0];
    readOnMain();
    written.read = true;
  });
  poll.start(1);
  QCoreApplication::exec();
  writer.join();
}

void throughTimer(bool ordered) {
  Written written;
  std::thread writer([&] {
    value = 2;
    written.raise(ordered);
  });
  QTimer poll;
  readWhenRaised(written, ordered, poll);
  QCoreApplication::exec();
  writer.join();
}

// The client's thread, as Qt makes and runs it.
class ReplyThread : public QThread {
 public:
  ReplyThread(Written& written, QUrl url, bool ordered)
      : written_(written), url_(std::move(url)), ordered_(ordered) {}

 private:
  void run() override {
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply* reply = manager.get(QNetworkRequest(url_));
    QObject::connect(reply, &QNetworkReply::finished, [&] {
      reply->readAll();
      value = 2;
      written_.raise(ordered_);
      while (!written_.read) std::this_thread::yield();
      loop.quit();
    });
    loop.exec();
    delete reply;
  }

  Written& written_;
  const QUrl url_;
  const bool ordered_;
};

// One HTTP exchange on loopback: the server answers on main, the client lives on a QThread. Its
// handler waits until main has read, so no later wake-up of Qt's (a write to a descriptor, which
// the sanitizer takes as ordering) can order its write before the read.
void throughReply(bool ordered) {
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost)) {
    std::fprintf(stderr, "tsan_probe: no loopback port\n");
    std::exit(2);
  }
  QObject::connect(&server, &QTcpServer::newConnection, [&server] {
    QTcpSocket* socket = server.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
      if (!socket->readAll().contains("\r\n\r\n")) return;
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
      socket->disconnectFromHost();
    });
  });
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
  Written written;
  ReplyThread client(written, url, ordered);
  client.start();
  QTimer poll;
  readWhenRaised(written, ordered, poll);
  QCoreApplication::exec();
  client.wait();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::map<std::string, std::function<void()>> modes = {
      {"async-race", [] { throughMainQueue(false, false); }},
      {"after-race", [] { throughMainQueue(false, true); }},
      {"ordered", [] { throughMainQueue(true, false); }},
      {"timer-race", [] { throughTimer(false); }},
      {"timer-ordered", [] { throughTimer(true); }},
      {"copy-race", [] { copyThroughTimer(false); }},
      {"copy-ordered", [] { copyThroughTimer(true); }},
      {"reply-race", [] { throughReply(false); }},
      {"reply-ordered", [] { throughReply(true); }},
  };
  const auto mode = modes.find(argc > 1 ? argv[1] : "");
  if (mode == modes.end()) {
    std::fprintf(stderr, "usage: tsan_probe <mode>; modes:");
    for (const auto& [name, run] : modes) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  mode->second();
  std::printf("the main thread read %d\n", seen);
  return 0;
}
