/*
 * Passes a reply's signals and its deadline on to the handlers, all three of which must be set.
 */
#include "account/reply_watch.h"

namespace account {

ReplyWatch::ReplyWatch(QNetworkReply* reply, int totalTimeoutMs, Handlers handlers)
    : QObject(reply), handlers_(std::move(handlers)) {
  connect(reply, SIGNAL(metaDataChanged()), this, SLOT(headersArrived()));
  connect(reply, SIGNAL(readyRead()), this, SLOT(bodyArrived()));
  // Started once and never restarted by arriving data, so it limits the whole reply, not the gaps.
  deadline_.setSingleShot(true);
  connect(&deadline_, SIGNAL(timeout()), this, SLOT(deadlinePassed()));
  deadline_.start(totalTimeoutMs);
}

void ReplyWatch::headersArrived() { handlers_.headers(); }
void ReplyWatch::bodyArrived() { handlers_.body(); }
void ReplyWatch::deadlinePassed() { handlers_.deadline(); }

}  // namespace account
