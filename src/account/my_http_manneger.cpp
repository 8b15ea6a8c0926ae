/*
 * Sends the cloud's HTTP requests and hands each outcome to the caller's completion block. The
 * get, post, put and delete methods differ in headers, token and body; all go through buildRequest
 * to the one Session, which runs them on its own thread. There the body is gathered piece by piece
 * under a size limit and two timeouts, and finish calls the block on that thread, so a block that
 * touches the screen has to move to main itself. A status reply that says the token is invalid
 * also posts a logout notification on main.
 */
#include "account/my_http_manneger.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "account/cloud_reply.h"
#include "account/user_login_model.h"
#include "platform/app_exit.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/loggable.h"
#include "platform/loop_thread.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/tls_trust.h"
#include "platform/user_defaults.h"

namespace account {
namespace {

using platform::kReadAheadBytes;
using platform::silenceTimeoutMs;
using platform::totalTimeoutMs;

// "Application/JSON; charset=utf-8" becomes "application/json"; without the header the result is
// empty.
QString mimeTypeOf(const QNetworkReply* reply) {
  const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
  return type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

// The body is looked at only when CloudStatusReply::is accepts the response, so the same words
// inside another kind of reply log nobody out.
bool saysInvalidToken(const std::optional<QByteArray>& data,
                      const std::optional<HttpUrlResponse>& response) {
  return CloudStatusReply::is(response) &&
         CloudStatusReply::message(data) == QLatin1String("invalid token");
}

// Where a URL may be logged: no query (it can hold secrets and codes), no user info.
QByteArray loggable(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
      .toDisplayString()
      .toUtf8();
}

void logRequest(const char* what, const QUrl& url) {
  DLOG("%s %s thread %p", what, loggable(url).constData(),
       static_cast<void*>(QThread::currentThread()));
}

// Both ways of passing the limit, a download cut short and a last read that tips the body over,
// give the caller this same error.
HttpError tooLarge(qint64 limit) {
  return {QNetworkReply::OperationCanceledError,
          QStringLiteral("reply larger than %1 bytes").arg(limit), HttpFailure::TooLarge};
}

QString addDeviceEndpoint() { return CloudAPIBaseURL() + QStringLiteral("/user/device"); }

}  // namespace

// Letter case is ignored, so "Token" finds "token". A missing header and one without a value both
// come back empty.
QByteArray HttpUrlResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// Callers append paths that begin with a slash, so every slash at the end of the configured base
// is cut off and the joined address has just one.
QString CloudAPIBaseURL() {
  QString base = QString::fromStdString(platform::Config::get().cloudBaseUrl);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

// The shared URL session: a thread of its own with one network access manager; replies are
// handed over there, never on the main thread. Work reaches it through our own hand-over, so
// the thread sanitizer sees what a request carries to the thread.
class MyHttpManneger::Session {
 public:
  Session() : thread_(std::make_unique<platform::LoopThread>(QStringLiteral("url-session"))) {
    // The thread must be gone before the statics it uses are: a request still starting there
    // reads Qt's TLS backend, which goes with them. The application object's end ends it, and so
    // does an exit() that leaves that object standing (the display gone).
    qAddPostRoutine([] { MyHttpManneger::shareManneger().session_->shutDown(); });
    platform::AppExit::add([] { MyHttpManneger::shareManneger().session_->shutDown(); });
  }

  void start(UrlRequest request, HttpCompletionHandler completion) {
    // The lock covers both the check and the hand-over, so shutDown cannot take the thread away
    // between them. The block of a dropped request is not called.
    std::lock_guard lock(mutex_);
    // After shut-down a request is dropped, as it would be by a thread that no longer runs.
    if (!thread_) return;
    // Counted before the hand-over, so a request still waiting in the thread's queue is already
    // under way.
    ++underWay_;
    thread_->async([this, request = std::move(request),
                    completion = std::move(completion)]() mutable {
      run(std::move(request),
          [this, completion = std::move(completion)](const std::optional<QByteArray>& data,
                                                     const std::optional<HttpUrlResponse>& response,
                                                     const std::optional<HttpError>& error) {
            // Lowered before the caller's block runs: a block that asks requestsUnderWay no longer
            // finds its own request in the count.
            --underWay_;
            if (completion) completion(data, response, error);
          });
    });
  }

  int underWay() const { return underWay_; }

 private:
  // A request in flight: its block, the body read so far, and why we gave it up, if we did.
  struct Pending {
    HttpCompletionHandler completion;
    QByteArray body;
    qint64 limit = kListReplyLimit;
    // Set once by giveUp; it tells replied to report our reason instead of the reply's own error.
    std::optional<HttpFailure> givenUp;
  };

  void shutDown() {
    std::unique_ptr<platform::LoopThread> thread;
    {
      // Held only for the move. The sync below waits for the session's thread, where a completion
      // may be calling start, which needs this mutex; waiting with the lock held would be a
      // deadlock.
      std::lock_guard lock(mutex_);
      thread = std::move(thread_);
    }
    // The constructor registers two hooks that may both get here; the second finds no thread and
    // leaves.
    if (!thread) return;
    // Blocks of requests still out are let go here, on main, like those that got their reply.
    std::unordered_map<QNetworkReply*, Pending> unanswered;
    // The manager and the map belong to the session's thread, so they are emptied there. The
    // replies are the manager's children and go with it; the keys that move out with the map are
    // never followed. On return `unanswered` is destroyed before `thread`, being declared after
    // it.
    thread->sync([this, &unanswered] {
      delete manager_;
      manager_ = nullptr;
      unanswered = std::move(pending_);
    });
  }

  void run(UrlRequest request, HttpCompletionHandler completion) {
    // An address without a scheme can still be valid to QUrl, as a relative one, but it cannot be
    // requested, so it is refused here too.
    if (!request.request.url().isValid() || request.request.url().scheme().isEmpty()) {
      finish(std::move(completion), std::nullopt, std::nullopt,
             HttpError{QNetworkReply::ProtocolUnknownError,
                       QStringLiteral("bad URL: ") + request.request.url().errorString(),
                       HttpFailure::BadAddress});
      return;
    }
    // Made at the first request rather than in the constructor, because the manager must be
    // created on the thread that uses it.
    if (!manager_) {
      manager_ = new QNetworkAccessManager;
      // Qt deletes each reply on a later turn of the event loop after it finished, so replied can
      // still read it and must not delete it.
      manager_->setAutoDeleteReplies(true);
      // One connection for all replies: a connection's functor may be let go on Qt's own HTTP
      // thread, where a caller's block it carried must never be destroyed.
      QObject::connect(manager_, &QNetworkAccessManager::finished, manager_,
                       [this](QNetworkReply* reply) { replied(reply); });
    }
    // Zero means that no timeout was set. buildRequest sets one, so this is for a request that was
    // put together without it.
    if (request.request.transferTimeout() == 0)
      request.request.setTransferTimeout(silenceTimeoutMs());
    request.request.setSslConfiguration(platform::sslConfigurationFor(request.request.url()));
    // This get() carries no body, so a GET that has one takes the same road as the other methods.
    QNetworkReply* reply =
        request.body.isEmpty() && request.method == "GET"
            ? manager_->get(request.request)
            : manager_->sendCustomRequest(request.request, request.method, request.body);
    // Qt stops reading from the network when this much is waiting, so an oversized body cannot
    // pile up in the reply before take has checked it.
    reply->setReadBufferSize(kReadAheadBytes);
    // Entered before the watch is made, because take, giveUp and replied find a request by its
    // reply and do nothing for one that is not in the map.
    pending_.emplace(reply, Pending{std::move(completion), {}, request.maxReplyBytes, {}});
    // The silence timer restarts with every byte; the watch's deadline does not.
    new platform::ReplyWatch(
        reply, request.totalTimeoutMs > 0 ? request.totalTimeoutMs : totalTimeoutMs(),
        {[this, reply] {
           // A declared length above the limit ends the request before the body is gathered. When
           // the header is absent, take finds the excess as the bytes come in.
           const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
           if (declared.isValid() && declared.toLongLong() > limitOf(reply))
             giveUp(reply, HttpFailure::TooLarge);
         },
         [this, reply] { take(reply); }, [this, reply] { giveUp(reply, HttpFailure::NoAnswer); }});
  }

  // A reply that is no longer in the map gets 0. The giveUp this can lead to does not find it
  // either and returns.
  qint64 limitOf(QNetworkReply* reply) const {
    auto it = pending_.find(reply);
    return it == pending_.end() ? 0 : it->second.limit;
  }

  void take(QNetworkReply* reply) {
    auto it = pending_.find(reply);
    if (it == pending_.end() || it->second.givenUp) return;
    it->second.body += reply->readAll();
    // The limit itself is still allowed: with a limit of 100 and 90 bytes held, a piece of 10
    // passes and one of 11 gives the request up. Nothing may use `it` after this call, since the
    // entry may be gone.
    if (it->second.body.size() > it->second.limit) giveUp(reply, HttpFailure::TooLarge);
  }

  void giveUp(QNetworkReply* reply, HttpFailure failure) {
    auto it = pending_.find(reply);
    // The first reason stands: a deadline that passes after the size limit was hit changes
    // nothing.
    if (it == pending_.end() || it->second.givenUp) return;
    // The reason must be in place before abort(), which can run replied before it returns; replied
    // reads the reason and erases this entry.
    it->second.givenUp = failure;
    it->second.body.clear();
    reply->abort();  // finishes the reply, which reports it
  }

  void replied(QNetworkReply* reply) {
    auto it = pending_.find(reply);
    if (it == pending_.end()) return;
    // Taken out of the map before the block is called, so a late signal for this reply finds
    // nothing and the block cannot run twice.
    Pending pending = std::move(it->second);
    pending_.erase(it);
    // Comes first because an aborted reply would by itself only report a cancelled operation, not
    // whether size or time was the cause.
    if (pending.givenUp) {
      finish(std::move(pending.completion), std::nullopt, std::nullopt,
             *pending.givenUp == HttpFailure::TooLarge
                 ? tooLarge(pending.limit)
                 : HttpError{QNetworkReply::TimeoutError,
                             QStringLiteral("no reply within the time allowed"),
                             HttpFailure::NoAnswer});
      return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A refused connection, for example, leaves no status. Only on this path does the caller get
    // Qt's own error.
    if (!status.isValid()) {
      finish(std::move(pending.completion), std::nullopt, std::nullopt,
             HttpError{reply->error(), reply->errorString(), httpFailureOf(reply->error())});
      return;
    }
    // Bytes that came in since the last take are still in the reply. They have not been measured
    // yet, hence the second check of the limit.
    pending.body += reply->readAll();
    if (pending.body.size() > pending.limit) {
      finish(std::move(pending.completion), std::nullopt, std::nullopt, tooLarge(pending.limit));
      return;
    }
    // A status line arrived: whatever it says, the body goes to the caller.
    finish(
        std::move(pending.completion), std::move(pending.body),
        HttpUrlResponse{status.toInt(), mimeTypeOf(reply), reply->url(), reply->rawHeaderPairs()},
        std::nullopt);
  }

  // The caller's block runs here and is let go on main: what it holds (a screen, the sign-in
  // flow) lives there, and would otherwise now and then be destroyed here, with the reply. The
  // reply's body, headers and texts go there with it: a copy the caller keeps shares their data,
  // and its last release must not race one made here.
  static void finish(HttpCompletionHandler completion, std::optional<QByteArray> data,
                     std::optional<HttpUrlResponse> response, std::optional<HttpError> error) {
    if (completion) completion(data, response, error);
    // Worked out before data and response are moved into the block for main. The notification goes
    // out after the completion has returned, so the caller has seen the reply first.
    const bool logout = saysInvalidToken(data, response);
    platform::MainQueue::async([completion = std::move(completion), data = std::move(data),
                                response = std::move(response), error = std::move(error), logout] {
      if (logout) {
        platform::NotificationCenter::defaultCenter().post(
            platform::notifications::InvalidtokenLogout);
      }
    });
  }

  // Guards thread_ alone; manager_ and pending_ need no lock because only the session's thread
  // touches them.
  std::mutex mutex_;
  // Atomic because it is raised on the caller's thread, lowered on the session's and read from
  // outside.
  std::atomic<int> underWay_{0};
  // Null once shutDown has run, which is how start knows that it must drop a request.
  std::unique_ptr<platform::LoopThread> thread_;
  // Live on the session's thread.
  QNetworkAccessManager* manager_ = nullptr;
  std::unordered_map<QNetworkReply*, Pending> pending_;
};

MyHttpManneger::MyHttpManneger() : session_(new Session) {}

MyHttpManneger& MyHttpManneger::shareManneger() {
  // Never deleted, so the hooks that Session registers still find it when they run at the end of
  // the program.
  static MyHttpManneger* instance = new MyHttpManneger;
  return *instance;
}

// "a b&c" becomes "a%20b%26c", so a value cannot begin a parameter of its own. Letters outside
// ASCII go as their UTF-8 bytes: "é" becomes "%C3%A9".
QString MyHttpManneger::escapeQueryValue(const QString& value) {
  return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

// "/list" with page = 2 and name = "a b" gives "/list?page=2&name=a%20b". Only values are escaped,
// so names must be fit for a URL already, and the path must not have a query yet, because the
// first pair gets the "?". Without pairs the path comes back unchanged.
QString MyHttpManneger::urlWithQuery(const QString& path,
                                     const std::vector<std::pair<QString, QString>>& query) {
  QString url = path;
  for (size_t i = 0; i < query.size(); ++i) {
    url += QLatin1Char(i == 0 ? '?' : '&');
    url += query[i].first + QLatin1Char('=') + escapeQueryValue(query[i].second);
  }
  return url;
}

// The method also picks the reply limit: kListReplyLimit for GET, kStatusReplyLimit for the
// others. A token of nullopt leaves the Token header out.
UrlRequest MyHttpManneger::buildRequest(const QString& url, const QByteArray& method,
                                        const QByteArray& body, bool jsonHeaders, bool contentType,
                                        const std::optional<QString>& token) {
  // Tolerant parsing escapes blanks, quotes and non-ASCII letters and leaves "%XX", "/", "?",
  // "&", "=" and ":" as they are.
  UrlRequest r{QNetworkRequest(QUrl(url, QUrl::TolerantMode)), method, body,
               method == "GET" ? kListReplyLimit : kStatusReplyLimit};
  r.request.setTransferTimeout(silenceTimeoutMs());
  if (jsonHeaders) r.request.setRawHeader("accept", "application/json");
  if (contentType) r.request.setRawHeader("content-type", "application/json");
  if (token) r.request.setRawHeader("Token", token->toUtf8());
  return r;
}

void MyHttpManneger::getHttpsRequestWithUrl(const QString& url, const std::optional<QString>& token,
                                            HttpCompletionHandler completion) {
  startURLSessionDataTaskWithRequest(buildRequest(url, "GET", {}, true, true, token),
                                     std::move(completion));
}

void MyHttpManneger::getHttpRequestWithUrl(const QString& url, HttpCompletionHandler completion) {
  UrlRequest r = buildRequest(url, "GET", {}, false, false, std::nullopt);
  // Has to come before the next line, which moves r away.
  logRequest("GET", r.request.url());
  startURLSessionDataTaskWithRequest(std::move(r), std::move(completion));
}

// Not the same as giving the other overload a nullopt token: that one sends the JSON headers, this
// one sends none of them.
void MyHttpManneger::getHttpsRequestWithUrl(const QString& url, HttpCompletionHandler completion) {
  getHttpRequestWithUrl(url, std::move(completion));
}

void MyHttpManneger::postHttpsRequestWithUrl1(const QString& url, const QByteArray& data,
                                              HttpCompletionHandler completion) {
  UrlRequest r = buildRequest(url, "POST", data, true, true, std::nullopt);
  logRequest("POST", r.request.url());
  startURLSessionDataTaskWithRequest(std::move(r), std::move(completion));
}

void MyHttpManneger::postHttpsRequestWithUrl1(const QString& url, const QString& token,
                                              const QByteArray& data,
                                              HttpCompletionHandler completion) {
  QByteArray body = data;
  // Only the exact address matches; with a query or a slash added, the body would go out as given.
  if (url == addDeviceEndpoint()) {
    // Onboarding sends uid, name and push; the cloud also wants the chosen device type.
    QJsonObject object = QJsonDocument::fromJson(data).object();
    const uint64_t type = selectedDeviceType();
    // The type travels as text: 3 is sent as "3", and 0, no choice made, as "1". A "device"
    // already in the object is replaced.
    object.insert(QStringLiteral("device"), QString::number(type == 0 ? 1 : type));
    body = QJsonDocument(object).toJson(QJsonDocument::Indented);
  }
  UrlRequest r = buildRequest(url, "POST", body, true, true, token);
  logRequest("POST", r.request.url());
  startURLSessionDataTaskWithRequest(std::move(r), std::move(completion));
}

void MyHttpManneger::postHttpsRequestWithUrl(const QString& url, const QString& token,
                                             const QString& data,
                                             HttpCompletionHandler completion) {
  UrlRequest r = buildRequest(url, "POST", data.toUtf8(), true, true, token);
  logRequest("POST", r.request.url());
  startURLSessionDataTaskWithRequest(std::move(r), std::move(completion));
}

void MyHttpManneger::postHttpsRequestWithUrl(const QString& url, const QString& data,
                                             HttpCompletionHandler completion) {
  UrlRequest r = buildRequest(url, "POST", data.toUtf8(), true, true, std::nullopt);
  logRequest("POST", r.request.url());
  startURLSessionDataTaskWithRequest(std::move(r), std::move(completion));
}

void MyHttpManneger::postHttpsRequestWithUrl2(const QString& url, const QString& data,
                                              HttpCompletionHandler completion) {
  // Both header flags are off because this body is a form and gets its own content type below.
  // Nothing here escapes the data, so the caller passes it already encoded.
  UrlRequest r = buildRequest(url, "POST", data.toUtf8(), false, false, std::nullopt);
  r.request.setRawHeader("Content-type", "application/x-www-form-urlencoded");
  r.request.setRawHeader("Access-Control-Allow-Origin", "*");
  r.request.setRawHeader("Connection", "close");
  logRequest("POST", r.request.url());
  startURLSessionDataTaskWithRequest(std::move(r), std::move(completion));
}

void MyHttpManneger::putHttpsRequestWithUrl(const QString& url, const std::optional<QString>& token,
                                            const QByteArray& httpBody,
                                            HttpCompletionHandler completion) {
  startURLSessionDataTaskWithRequest(buildRequest(url, "PUT", httpBody, true, true, token),
                                     std::move(completion));
}

void MyHttpManneger::putHttpsRequestWithUrl(const QString& url, const QByteArray& httpBody,
                                            HttpCompletionHandler completion) {
  putHttpsRequestWithUrl(url, std::nullopt, httpBody, std::move(completion));
}

void MyHttpManneger::deleteHttpsRequestWithUrl(const QString& url,
                                               const std::optional<QString>& token,
                                               HttpCompletionHandler completion) {
  // There is no body, so the content-type header is left out.
  startURLSessionDataTaskWithRequest(buildRequest(url, "DELETE", {}, true, false, token),
                                     std::move(completion));
}

void MyHttpManneger::startURLSessionDataTaskWithRequest(UrlRequest request,
                                                        HttpCompletionHandler completion) {
  // start only queues the request, so the caller does not wait for the network.
  session_->start(std::move(request), std::move(completion));
}

int MyHttpManneger::requestsUnderWay() const { return session_->underWay(); }

QString MyHttpManneger::addDeviceBody(const QString& uid, const QString& name) {
  // Written by hand to keep the members' order; each text goes through the JSON writer.
  auto quoted = [](const QString& text) {
    // The text is written as an array of one and the brackets are cut off again: a"b becomes
    // ["a\"b"] and then "a\"b", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
  };
  // The two-argument arg fills both places in one pass. With two chained calls, a "%2" inside the
  // uid would be taken for the place of the name.
  return QStringLiteral("{  \"uid\": %1,  \"name\": %2,  \"push\": 1,  \"device\": \"1\"}")
      .arg(quoted(uid), quoted(name));
}

void MyHttpManneger::addDeviceWithUID(const QString& uid, const QString& name,
                                      AddDeviceCompletionHandler completion) {
  // This overload sends the body as written; the selected device type is filled in only by
  // postHttpsRequestWithUrl1.
  postHttpsRequestWithUrl(
      addDeviceEndpoint(), UserLoginModel::shareManager().token(), addDeviceBody(uid, name),
      [completion = std::move(completion)](const std::optional<QByteArray>& data,
                                           const std::optional<HttpUrlResponse>&,
                                           const std::optional<HttpError>& error) {
        if (error) {
          DLOG("add device failed: %s", qPrintable(error->text));
          if (completion) completion(std::nullopt, error);
          return;
        }
        // An empty body or one that is not JSON gives nullopt, so the completion can be called
        // with neither a value nor an error and has to allow for that.
        const auto reply = jsonValue(data.value_or(QByteArray()));
        DLOG("add device reply: %s",
             platform::loggableBody(data.value_or(QByteArray())).constData());
        if (completion) completion(reply, std::nullopt);
      });
}

void MyHttpManneger::setSelectedDeviceTypeSource(std::function<uint64_t()> source) {
  std::lock_guard lock(typeMutex_);
  typeSource_ = std::move(source);
}

uint64_t MyHttpManneger::selectedDeviceType() const {
  std::lock_guard lock(typeMutex_);
  // The source runs under the lock, so it cannot be replaced in the middle of a call; it should be
  // quick and not call back into these two methods. Without a source the answer is 0, no choice
  // made.
  return typeSource_ ? typeSource_() : 0;
}

// A JSON null is accepted and gives a null text. An undefined value, a number, broken Base64 or
// broken UTF-8 gives nullopt, so a caller can tell an absent text from a damaged one.
std::optional<QString> MyHttpManneger::base64DeoderWithString(const QJsonValue& value) {
  if (value.isNull()) return QString();
  if (!value.isString()) return std::nullopt;
  // The option makes a stray character fail the whole text; by default it would be skipped.
  const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  // Stateless makes a letter cut off at the end count as an error; otherwise the decoder would
  // wait for its remaining bytes.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The bytes are converted only when the result becomes a QString, so hasError means nothing
  // before this line.
  QString text = utf8(*decoded);
  if (utf8.hasError()) return std::nullopt;
  return text;
}

std::optional<QJsonValue> MyHttpManneger::base64DecoderWithEncoderString(const QString& text) {
  // More lenient than base64DeoderWithString: characters outside the Base64 alphabet, such as line
  // breaks, are skipped. Only when no bytes are left does it fail before the JSON is tried.
  const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
  if (bytes.isEmpty()) return std::nullopt;
  return jsonValue(bytes);
}

QString MyHttpManneger::base64EncoderWithString(const QString& text) {
  return QString::fromLatin1(text.toUtf8().toBase64());
}

QByteArray MyHttpManneger::base64EncoderWithData(const QByteArray& data) { return data.toBase64(); }

QString MyHttpManneger::getPreferredLanguage() {
  const QJsonArray languages =
      platform::UserDefaults::standard().value(QStringLiteral("AppleLanguages")).toArray();
  // Nothing here writes "AppleLanguages": the system's own list stands in for it.
  const QStringList system = QLocale::system().uiLanguages();
  // A stored list wins over the system's; with both empty the result is a null string.
  const QString first = !languages.isEmpty() ? languages.first().toString()
                        : !system.isEmpty()  ? system.first()
                                             : QString();
  DLOG("preferred language %s", qPrintable(first));
  return first;
}

std::optional<QJsonValue> MyHttpManneger::jsonValue(const QByteArray& bytes) {
  // Wrapped in an array so that a bare string or number parses too.
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
  // The body 5 is parsed as [5] and gives 5. The count refuses what only the added brackets make
  // valid: an empty body becomes [] with no element, and 1,2 becomes an array of two.
  if (error.error != QJsonParseError::NoError || doc.array().size() != 1) return std::nullopt;
  return doc.array().first();
}

}  // namespace account
