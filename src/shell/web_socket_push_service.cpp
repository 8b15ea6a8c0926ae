/*
 * Keeps one web socket open to the push server and passes arriving pushes to the delegate.
 * Starting loads or creates two tokens, reports them and connects; once connected, the tokens go
 * out first and pings begin. A close, a failed connect or a missing pong leads to a retry after a
 * growing delay, while a returning network skips the wait. Three cancel handles track the ping,
 * retry and steady timers, and an empty handle means that none is pending.
 */
#include "shell/web_socket_push_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalBlocker>

#include "platform/dlog.h"
#include "platform/reachability.h"
#include "platform/tls_trust.h"
#include "platform/user_defaults.h"

namespace {

constexpr size_t kSeenKept = 1024;
constexpr int kTokenBytes = 32;

}  // namespace

WebSocketPushService::WebSocketPushService(QUrl url, std::shared_ptr<PushClock> clock,
                                           std::shared_ptr<platform::NetworkInformation> network)
    : url_(std::move(url)), clock_(std::move(clock)) {
  socket_.setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
  socket_.setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
  connect(&socket_, &QWebSocket::connected, this, [this] { onConnected(); });
  connect(&socket_, &QWebSocket::disconnected, this, [this] { onClosed(); });
  // A connect that fails before it is up (refused, or a certificate we do not trust) ends here.
  connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this](QAbstractSocket::SocketError) { onClosed(); });
  connect(&socket_, &QWebSocket::textMessageReceived, this,
          [this](const QString& text) { onMessage(text); });
  connect(&socket_, &QWebSocket::pong, this, [this] { awaitingPong_ = false; });
  // The network coming back reconnects at once.
  reachability_ = platform::Reachability::reachabilityForInternetConnection(std::move(network));
  reachability_->startNotifier([this](platform::NetworkStatus status) {
    if (status != platform::NetworkStatus::NotReachable) networkBack();
  });
  connect(&socket_, &QWebSocket::sslErrors, this, [](const QList<QSslError>& errors) {
    for (const auto& e : errors) DLOG("push channel refused: %s", qPrintable(e.errorString()));
  });
}

WebSocketPushService::~WebSocketPushService() { stop(); }

QByteArray WebSocketPushService::storedToken(const char* key) {
  auto& defaults = platform::UserDefaults::standard();
  // A missing value, or one that doesn't decode to 32 bytes, is replaced by a new random token,
  // stored as text for later starts.
  QByteArray token = QByteArray::fromHex(defaults.string(QLatin1String(key)).toLatin1());
  if (token.size() == kTokenBytes) return token;
  token.resize(kTokenBytes);
  QRandomGenerator::system()->generate(token.begin(), token.end());
  defaults.setString(QLatin1String(key), tokenText(token));
  defaults.synchronize();
  return token;
}

void WebSocketPushService::start() {
  if (running_) return;
  running_ = true;
  voipToken_ = storedToken(kVoipTokenKey);
  remoteToken_ = storedToken(kRemoteTokenKey);
  if (auto d = delegate()) {
    d->didUpdatePushToken(PushKind::Voip, voipToken_);
    d->didUpdatePushToken(PushKind::Remote, remoteToken_);
  }
  connectNow();
}

void WebSocketPushService::stop() {
  running_ = false;
  cancelTimers();
  closeQuietly();
}

void WebSocketPushService::closeQuietly() {
  // Aborting an open socket emits disconnected, which would run onClosed and schedule a retry
  // although the caller decides itself what comes next.
  const QSignalBlocker quiet(socket_);
  socket_.abort();
  connected_ = false;
}

void WebSocketPushService::networkBack() {
  if (!running_ || connected_) return;
  DLOG("push channel: network back, connecting now");
  retryMs_ = kFirstRetryMs;
  connectNow();
}

void WebSocketPushService::connectNow() {
  // Clears cancelRetry_ as well: were it left set, onClosed would take a retry for pending and a
  // failure of this attempt would end the reconnecting.
  cancelTimers();
  closeQuietly();
  socket_.setSslConfiguration(platform::sslConfigurationFor(url_));
  socket_.open(url_);
}

void WebSocketPushService::onConnected() {
  connected_ = true;
  awaitingPong_ = false;
  // The delay falls back to its first value only after the connection has held for kSteadyMs; one
  // that drops sooner keeps lengthening it, because closing cancels this timer.
  cancelSteady_ = clock_->after(kSteadyMs, [this] {
    cancelSteady_ = nullptr;
    retryMs_ = kFirstRetryMs;
  });
  const QJsonObject hello{{"voip", tokenText(voipToken_)}, {"remote", tokenText(remoteToken_)}};
  socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(hello).toJson(QJsonDocument::Compact)));
  cancelPing_ = clock_->after(kPingIntervalMs, [this] { tick(); });
}

void WebSocketPushService::tick() {
  // Still set one interval after the last ping: the connection is taken for dead. closeQuietly
  // silences onClosed, so the retry has to be scheduled here.
  if (awaitingPong_) {
    DLOG("push channel: no pong, reconnecting");
    closeQuietly();
    scheduleReconnect();
    return;
  }
  awaitingPong_ = true;
  socket_.ping();
  cancelPing_ = clock_->after(kPingIntervalMs, [this] { tick(); });
}

void WebSocketPushService::onClosed() {
  if (connected_ && socket_.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
    DLOG("push channel: a message over %lld bytes refused", kMaxMessageBytes);
  connected_ = false;
  // A failed connect can report both an error and a disconnect; the check stops the second from
  // doubling the delay again.
  if (running_ && !cancelRetry_) scheduleReconnect();
}

void WebSocketPushService::scheduleReconnect() {
  cancelTimers();
  DLOG("push channel: reconnecting in %d ms", retryMs_);
  cancelRetry_ = clock_->after(retryMs_, [this] { connectNow(); });
  // The waits run kFirstRetryMs, twice that, four times that, up to kLastRetryMs.
  retryMs_ = std::min(retryMs_ * 2, kLastRetryMs);
}

void WebSocketPushService::cancelTimers() {
  if (cancelPing_) std::exchange(cancelPing_, nullptr)();
  if (cancelRetry_) std::exchange(cancelRetry_, nullptr)();
  if (cancelSteady_) std::exchange(cancelSteady_, nullptr)();
}

std::optional<WebSocketPushService::Frame> WebSocketPushService::readFrame(const QString& text) {
  // Text that isn't a JSON object gives an empty one here and fails the checks below.
  const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
  const QJsonValue id = frame.value("id");
  const QString kindText = frame.value("kind").toString();
  if (!id.isString() || (kindText != "voip" && kindText != "remote") ||
      !frame.value("payload").isObject())
    return std::nullopt;
  return Frame{id.toString(), kindText == "voip" ? PushKind::Voip : PushKind::Remote,
               frame.value("payload").toObject().toVariantMap()};
}

void WebSocketPushService::onMessage(const QString& text) {
  const auto frame = readFrame(text);
  if (!frame) {
    DLOG("push channel: frame without id, kind or payload dropped");
    return;
  }
  const QString& key = frame->id;
  // Acknowledged before the duplicate check, so a push sent again is acknowledged again without
  // reaching the delegate twice.
  socket_.sendTextMessage(
      QString::fromUtf8(QJsonDocument(QJsonObject{{"ack", key}}).toJson(QJsonDocument::Compact)));
  if (!seen_.insert(key).second) return;
  seenOrder_.push_back(key);
  // The 1025th id pushes out the oldest, which keeps memory bounded; that oldest id would count as
  // new if it came again.
  if (seenOrder_.size() > kSeenKept) {
    seen_.erase(seenOrder_.front());
    seenOrder_.pop_front();
  }
  if (auto d = delegate()) d->didReceivePush(frame->kind, frame->payload);
}
