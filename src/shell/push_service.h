#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

// The phone's two push channels, VoIP (doorbell calls) and remote notifications, and the tokens
// the cloud reaches this install by.
enum class PushKind { Voip, Remote };

class PushServiceDelegate {
 public:
  virtual ~PushServiceDelegate() = default;
  // The kind's token, handed over once per launch, on main.
  virtual void didUpdatePushToken(PushKind /*kind*/, const QByteArray& /*token*/) {}
  // A push, once however often it came, on main.
  virtual void didReceivePush(PushKind /*kind*/, const QVariantMap& /*payload*/) {}
};

// Time as the push channel sees it: real timers in the app, a hand-driven clock in tests.
class PushClock {
 public:
  virtual ~PushClock() = default;
  // Runs `work` on main after `ms`; the returned call cancels it.
  virtual std::function<void()> after(int ms, std::function<void()> work) = 0;
};

class MainQueueClock : public PushClock {
 public:
  std::function<void()> after(int ms, std::function<void()> work) override;
};

class PushService {
 public:
  virtual ~PushService() = default;
  void setDelegate(std::weak_ptr<PushServiceDelegate> delegate) { delegate_ = std::move(delegate); }
  // Hands over the tokens and opens the channel; pushes flow until stop().
  virtual void start() = 0;
  virtual void stop() = 0;

  // A token's text form: lowercase hex, two digits a byte, no separators.
  static QString tokenText(const QByteArray& token);

 protected:
  std::shared_ptr<PushServiceDelegate> delegate() const { return delegate_.lock(); }

 private:
  std::weak_ptr<PushServiceDelegate> delegate_;
};

// Stands in where no push channel runs: tests hand it tokens and pushes by hand.
class FakePushService : public PushService {
 public:
  void start() override { started_ = true; }
  void stop() override { started_ = false; }
  bool started() const { return started_; }

  void deliverToken(PushKind kind, const QByteArray& token);
  void deliverPush(PushKind kind, const QVariantMap& payload);

 private:
  bool started_ = false;
};
