/*
 * Puts the push clock on main-queue timers and passes hand-fed tokens and pushes to the delegate.
 */
#include "shell/push_service.h"

#include "platform/main_queue.h"

std::function<void()> MainQueueClock::after(int ms, std::function<void()> work) {
  auto timer = platform::MainQueue::after(ms, std::move(work));
  // The closure carries its own timer handle, and mutable lets cancel() change it.
  return [timer]() mutable { timer.cancel(); };
}

QString PushService::tokenText(const QByteArray& token) {
  return QString::fromLatin1(token.toHex());
}

void FakePushService::deliverToken(PushKind kind, const QByteArray& token) {
  // With the delegate gone, the token is dropped.
  if (auto d = delegate()) d->didUpdatePushToken(kind, token);
}

void FakePushService::deliverPush(PushKind kind, const QVariantMap& payload) {
  if (auto d = delegate()) d->didReceivePush(kind, payload);
}
