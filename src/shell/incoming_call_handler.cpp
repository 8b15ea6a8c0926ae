/*
 * The fallback only logs the push's uid, so the call passes unrung.
 */
#include "shell/incoming_call_handler.h"

#include "platform/dlog.h"

void IncomingCallHandler::handleIncomingCall(const QVariantMap& payload) {
  DLOG("incoming call from %s, nothing rings it",
       qPrintable(payload.value(QStringLiteral("uid")).toString()));
}
