// The push channel reads every text the push service sends over its WebSocket: a push frame is
// acknowledged each time it comes and handed over once, anything else is dropped. Each input is
// a run of texts, cut at zero bytes, that a push service on loopback sends on one open channel.
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_application.h"
#include "platform/network_information.h"
#include "shell/web_socket_push_service.h"

namespace {

constexpr int kWaitMs = 5000;

class Online : public platform::NetworkInformation {
 public:
  Reachability reachability() const override { return Reachability::Online; }
  TransportMedium transportMedium() const override { return TransportMedium::Ethernet; }
};

// No ping and no reconnect ever comes due: the channel stays as the inputs leave it.
class StoppedClock : public PushClock {
 public:
  std::function<void()> after(int, std::function<void()>) override {
    return [] {};
  }
};

struct Pushes : PushServiceDelegate {
  int handed = 0;
  int lastEnd = -1;  // the number of the last input whose closing push came
  void didReceivePush(PushKind, const QVariantMap& payload) override {
    ++handed;
    if (payload.contains("end")) lastEnd = payload.value("end").toInt();
  }
};

struct Channel {
  QTemporaryDir home;
  // The service's end sends each text at once rather than waiting to gather more.
  QTcpServer tcp;
  QWebSocketServer server{QStringLiteral("push"), QWebSocketServer::NonSecureMode};
  QWebSocket* peer = nullptr;
  int acks = 0;
  std::shared_ptr<Pushes> pushes = std::make_shared<Pushes>();
  std::unique_ptr<WebSocketPushService> service;

  Channel() {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    if (!tcp.listen(QHostAddress::LocalHost)) __builtin_trap();
    QObject::connect(&tcp, &QTcpServer::newConnection, &tcp, [this] {
      while (QTcpSocket* socket = tcp.nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        server.handleConnection(socket);
      }
    });
    service = std::make_unique<WebSocketPushService>(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(tcp.serverPort())),
        std::make_shared<StoppedClock>(), std::make_shared<Online>());
    service->setDelegate(pushes);
    QEventLoop loop;
    QObject::connect(&server, &QWebSocketServer::newConnection, &loop, [&] {
      peer = server.nextPendingConnection();
      QObject::connect(peer, &QWebSocket::textMessageReceived, &loop, &QEventLoop::quit);
      QObject::connect(peer, &QWebSocket::textMessageReceived, peer, [this](const QString& text) {
        if (QJsonDocument::fromJson(text.toUtf8()).object().contains("ack")) ++acks;
      });
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    service->start();
    loop.exec();  // until the channel names its tokens
    if (!peer || !service->connected()) __builtin_trap();
  }
};

Channel& channel() {
  static Channel* made = [] {
    startApplication<QCoreApplication>("push_channel_fuzz");
    return new Channel;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& c = channel();
  static int input = 0;
  ++input;
  const int acksBefore = c.acks;
  int frames = 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  for (const QByteArray& piece : bytes.split('\0')) {
    const QString text = QString::fromUtf8(piece);
    if (WebSocketPushService::readFrame(text)) ++frames;
    c.peer->sendTextMessage(text);
  }
  // A push of its own closes the input: once it is handed over, everything before it was read.
  const QJsonObject end{{"id", QStringLiteral("end %1").arg(input)},
                        {"kind", "remote"},
                        {"payload", QJsonObject{{"end", input}}}};
  c.peer->sendTextMessage(QString::fromUtf8(QJsonDocument(end).toJson(QJsonDocument::Compact)));
  ++frames;
  const int handedBefore = c.pushes->handed;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (c.pushes->lastEnd == input && c.acks - acksBefore >= frames) loop.quit();
  });
  poll.start(0);
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  // Every frame is acknowledged, and none is handed over twice.
  if (c.pushes->lastEnd != input || c.acks - acksBefore != frames ||
      c.pushes->handed - handedBefore > frames || !c.service->connected())
    __builtin_trap();
  return 0;
}
