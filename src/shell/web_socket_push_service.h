#pragma once

#include <QObject>
#include <QUrl>
#include <QWebSocket>
#include <deque>
#include <memory>
#include <optional>
#include <set>

#include "platform/reachability.h"
#include "shell/push_service.h"

// The push channel over a TLS WebSocket to the push service. It keeps one connection up: on
// connect it names its two tokens, each push frame {"id","kind","payload"} is acknowledged and
// handed over once, a ping goes out every 30 s, and a drop or a ping without pong brings a
// reconnect after 1 s, doubling to 60 s, or at once when the network comes back. The wait
// starts again at 1 s only once a connection has lasted: one ended within seconds of opening,
// by either side, keeps doubling it.
class WebSocketPushService : public QObject, public PushService {
 public:
  static constexpr int kPingIntervalMs = 30000;
  static constexpr int kFirstRetryMs = 1000;
  static constexpr int kLastRetryMs = 60000;
  // How long a connection lasts before the retry wait starts again at its first.
  static constexpr int kSteadyMs = 10000;
  // The largest message the service may send: a push frame is a few hundred bytes. A larger one
  // closes the channel as too big (close code 1009), which the service takes as the push's
  // refusal and drops it; the channel reconnects as after a drop.
  static constexpr qint64 kMaxMessageBytes = 64 * 1024;
  // The user-defaults keys of the tokens, made once per install.
  static constexpr const char* kVoipTokenKey = "PushServiceVoipToken";
  static constexpr const char* kRemoteTokenKey = "PushServiceRemoteToken";

  WebSocketPushService(QUrl url, std::shared_ptr<PushClock> clock,
                       std::shared_ptr<platform::NetworkInformation> network =
                           platform::NetworkInformation::shared());
  ~WebSocketPushService() override;

  void start() override;
  void stop() override;
  // The network is back: a channel waiting to retry connects now.
  void networkBack();
  bool connected() const { return connected_; }
  // The wait before the next reconnect.
  int retryDelayMs() const { return retryMs_; }

  // One push frame as the service sends it; nothing for any other text.
  struct Frame {
    QString id;
    PushKind kind;
    QVariantMap payload;
  };
  static std::optional<Frame> readFrame(const QString& text);

 private:
  static QByteArray storedToken(const char* key);
  void connectNow();
  void closeQuietly();
  void onConnected();
  void onClosed();
  void onMessage(const QString& text);
  void tick();
  void scheduleReconnect();
  void cancelTimers();

  const QUrl url_;
  const std::shared_ptr<PushClock> clock_;
  QWebSocket socket_;
  QByteArray voipToken_;
  QByteArray remoteToken_;
  bool running_ = false;
  bool connected_ = false;
  bool awaitingPong_ = false;
  int retryMs_ = kFirstRetryMs;
  std::unique_ptr<platform::Reachability> reachability_;
  std::function<void()> cancelPing_;
  std::function<void()> cancelRetry_;
  std::function<void()> cancelSteady_;
  // The ids already handed over, newest last; a repeat of one is acknowledged and dropped.
  std::set<QString> seen_;
  std::deque<QString> seenOrder_;
};
