/*
 * Sends one HTTPS request and hands back the outcome as plain values. Constructing a
 * PendingRequest starts it, so a caller can do other work before wait() blocks for the end and
 * copies out the results; send() does both at once.
 */
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <map>
#include <memory>

#include "platform/testing/wait.h"
#include "platform/tls_trust.h"

namespace devsim::testing {

struct Reply {
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  // Stays 0 when no HTTP answer came, since a missing attribute converts to 0.
  int status = 0;
  QString contentType;
  QByteArray body;
};

// One request to a devsim server, trusting the configured CA; started now, read when finished.
class PendingRequest {
 public:
  PendingRequest(const QString& method, const QString& url, const QByteArray& body = {},
                 const std::map<QByteArray, QByteArray>& headers = {}) {
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(platform::sslConfigurationFor(request.url()));
    request.setTransferTimeout(20000);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    reply_.reset(manager_.sendCustomRequest(request, method.toLatin1(), body));
  }
  bool finished() const { return reply_->isFinished(); }
  Reply wait() {
    platform::testing::waitUntil([&] { return reply_->isFinished(); });
    // readAll() drains the reply, so a second wait() would give an empty body.
    return {reply_->error(), reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply_->header(QNetworkRequest::ContentTypeHeader).toString(), reply_->readAll()};
  }

 private:
  // Declared before reply_, so that the reply is destroyed first; the manager is its parent and
  // would otherwise delete it too.
  QNetworkAccessManager manager_;
  std::unique_ptr<QNetworkReply> reply_;
};

inline Reply send(const QString& method, const QString& url, const QByteArray& body = {},
                  const std::map<QByteArray, QByteArray>& headers = {}) {
  return PendingRequest(method, url, body, headers).wait();
}

}  // namespace devsim::testing
