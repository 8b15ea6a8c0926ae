#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "account/http_failure.h"
#include "platform/reply_watch.h"

namespace account {

// What arrived from the peer: the status line and the media type of "Content-Type".
struct HttpUrlResponse {
  int statusCode = 0;
  QString mimeType;  // without parameters
  QUrl url;
  QList<QNetworkReply::RawHeaderPair> headers;

  QByteArray header(const QByteArray& name) const;
};

// Why no reply arrived (no network, TLS refused, timeout, a URL that does not parse, a reply past
// its size).
struct HttpError {
  int code = 0;
  QString text;
  HttpFailure failure = HttpFailure::NoConnection;
};

// The stated bounds of every request. A list (a GET: devices, shares, friends, events) may be
// 1 MiB, some 4,000 device rows; a status or sign-in reply (POST, PUT, DELETE) 64 KiB. A reply
// past its bound is cut off as it arrives, never held whole.
inline constexpr qint64 kListReplyLimit = 1 << 20;
inline constexpr qint64 kStatusReplyLimit = 64 << 10;
// A request ends after this much silence, and after this much time in all, however it trickles.
using platform::kSilenceTimeoutMs;
using platform::kTotalTimeoutMs;

// Body (absent when the exchange failed), response (absent when none arrived), error (absent on
// success). Runs on the request client's own thread, never on the main thread; let go on the
// main thread afterwards, so what it holds may live there.
using HttpCompletionHandler = std::function<void(const std::optional<QByteArray>& data,
                                                 const std::optional<HttpUrlResponse>& response,
                                                 const std::optional<HttpError>& error)>;

// The add-device reply read as JSON (absent when it is not), or the transport error.
using AddDeviceCompletionHandler = std::function<void(const std::optional<QJsonValue>& reply,
                                                      const std::optional<HttpError>& error)>;

// A finished request: what startURLSessionDataTaskWithRequest sends.
struct UrlRequest {
  QNetworkRequest request;
  QByteArray method = "GET";
  QByteArray body;
  qint64 maxReplyBytes = kListReplyLimit;
  int totalTimeoutMs = 0;  // 0: the configured total
};

// "https://host:6443/v1/api" from the config's cloud address; endpoints append "/user/login"…
QString CloudAPIBaseURL();

// The one request client of the app. Every operation returns at once and reports only through
// its block; the client interprets nothing but the "invalid token" rule.
class MyHttpManneger {
 public:
  static MyHttpManneger& shareManneger();

  // Query values go through this, so "&", "#", "+" or "=" inside a value stay part of it.
  static QString escapeQueryValue(const QString& value);
  // `path` followed by "?name=value&…" with every value escaped.
  static QString urlWithQuery(const QString& path,
                              const std::vector<std::pair<QString, QString>>& query);

  void getHttpsRequestWithUrl(const QString& url, const std::optional<QString>& token,
                              HttpCompletionHandler completion);
  void getHttpRequestWithUrl(const QString& url, HttpCompletionHandler completion);
  void getHttpsRequestWithUrl(const QString& url, HttpCompletionHandler completion);
  void postHttpsRequestWithUrl1(const QString& url, const QByteArray& data,
                                HttpCompletionHandler completion);
  void postHttpsRequestWithUrl1(const QString& url, const QString& token, const QByteArray& data,
                                HttpCompletionHandler completion);
  void postHttpsRequestWithUrl(const QString& url, const QString& token, const QString& data,
                               HttpCompletionHandler completion);
  void postHttpsRequestWithUrl(const QString& url, const QString& data,
                               HttpCompletionHandler completion);
  // The form POST to a device's own hotspot page (plain HTTP).
  void postHttpsRequestWithUrl2(const QString& url, const QString& data,
                                HttpCompletionHandler completion);
  void putHttpsRequestWithUrl(const QString& url, const std::optional<QString>& token,
                              const QByteArray& httpBody, HttpCompletionHandler completion);
  void putHttpsRequestWithUrl(const QString& url, const QByteArray& httpBody,
                              HttpCompletionHandler completion);
  void deleteHttpsRequestWithUrl(const QString& url, const std::optional<QString>& token,
                                 HttpCompletionHandler completion);
  void startURLSessionDataTaskWithRequest(UrlRequest request, HttpCompletionHandler completion);
  // Requests started whose block has not run yet: waiting for the client's thread, or sent.
  int requestsUnderWay() const;

  // Adds a device to the signed-in account with the session token.
  void addDeviceWithUID(const QString& uid, const QString& name,
                        AddDeviceCompletionHandler completion);
  // The add-device body: members "uid", "name", "push", "device" in this order, on one line.
  static QString addDeviceBody(const QString& uid, const QString& name);

  // The device type chosen in onboarding, read by the add-device rewrite; the device registry
  // installs its reader (until then no type is chosen).
  void setSelectedDeviceTypeSource(std::function<uint64_t()> source);

  // Strict Base64 of a JSON text to UTF-8 text; JSON null gives "", anything invalid nothing.
  static std::optional<QString> base64DeoderWithString(const QJsonValue& value);
  // Lenient Base64 (characters outside the alphabet skipped), then JSON.
  static std::optional<QJsonValue> base64DecoderWithEncoderString(const QString& text);
  static QString base64EncoderWithString(const QString& text);
  static QByteArray base64EncoderWithData(const QByteArray& data);
  static QString getPreferredLanguage();

  // The request an operation sends, built but not started (what the operations above use).
  static UrlRequest buildRequest(const QString& url, const QByteArray& method,
                                 const QByteArray& body, bool jsonHeaders, bool contentType,
                                 const std::optional<QString>& token);
  // Any JSON value, scalars included; nothing when the bytes are not JSON.
  static std::optional<QJsonValue> jsonValue(const QByteArray& bytes);

 private:
  MyHttpManneger();
  class Session;
  uint64_t selectedDeviceType() const;

  Session* session_;
  mutable std::mutex typeMutex_;
  std::function<uint64_t()> typeSource_;
};

}  // namespace account
