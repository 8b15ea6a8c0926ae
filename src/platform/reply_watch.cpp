/*
 * Forwards one reply's signals to the handlers and runs a single timer for its total time. It only
 * tells: ending the reply is left to the deadline handler.
 */
#include "platform/reply_watch.h"

#include "platform/config.h"

namespace platform {
namespace {

int configuredMs(const char* key, int fallback) {
  bool ok = false;
  const int ms = QString::fromStdString(Config::get().text(key)).toInt(&ok);
  // "5000" gives 5000; empty text, "5s", "0" and "-1" give the fallback.
  return ok && ms > 0 ? ms : fallback;
}

}  // namespace

int silenceTimeoutMs() { return configuredMs("http.silenceTimeoutMs", kSilenceTimeoutMs); }
int totalTimeoutMs() { return configuredMs("http.totalTimeoutMs", kTotalTimeoutMs); }

ReplyWatch::ReplyWatch(QNetworkReply* reply, int totalTimeoutMs, Handlers handlers)
    : QObject(reply), handlers_(std::move(handlers)) {
  connect(reply, SIGNAL(metaDataChanged()), this, SLOT(headersArrived()));
  connect(reply, SIGNAL(readyRead()), this, SLOT(bodyArrived()));
  // Only this handler may be left empty. The other three are called unchecked, and calling an
  // empty std::function throws.
  if (handlers_.finished) connect(reply, SIGNAL(finished()), this, SLOT(replyFinished()));
  deadline_.setSingleShot(true);
  connect(&deadline_, SIGNAL(timeout()), this, SLOT(deadlinePassed()));
  deadline_.start(totalTimeoutMs);
}

void ReplyWatch::headersArrived() { handlers_.headers(); }
void ReplyWatch::bodyArrived() { handlers_.body(); }
void ReplyWatch::deadlinePassed() { handlers_.deadline(); }
void ReplyWatch::replyFinished() { handlers_.finished(); }

}  // namespace platform
