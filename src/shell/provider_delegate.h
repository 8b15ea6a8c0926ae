#pragma once

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/call_screen.h"

namespace shell {

// Hears of the user's actions on calls that ProviderDelegate reported; on the call queue.
class ProviderUserDelegate {
 public:
  virtual ~ProviderUserDelegate() = default;
  virtual void userStartCallAction(const platform::CallAction& /*action*/) {}
  virtual void userAnswerCallAction(const platform::CallAction& /*action*/) {}
  virtual void userEndCallAction(const platform::CallAction& /*action*/) {}
  virtual void userActivateAudioSession() {}
};

// A plain wrapper of the call screen's provider: reports an incoming call, ends a call on
// request and passes the user's starts, answers and ends to its own delegate. No task list, no ring
// time-out, no notifications; the app rings through CallKitManager and leaves this unused.
class ProviderDelegate : public platform::CallProviderDelegate,
                         public std::enable_shared_from_this<ProviderDelegate> {
 public:
  using Completion = std::function<void(const QString& error)>;

  // The process-wide one, on a call screen of its own, made on first use.
  static std::shared_ptr<ProviderDelegate> shareManagerProvider();
  // Configures `provider` and becomes its delegate.
  static std::shared_ptr<ProviderDelegate> create(std::shared_ptr<platform::CallScreen> provider);

  void setDelegate(std::weak_ptr<ProviderUserDelegate> delegate);
  // The completion runs on the call queue with the screen's error, empty when it rings.
  void reportsIncomingCallWithUuid(const QUuid& uuid, const QString& handle, bool hasVideo,
                                   Completion completion);
  // `isAnswered` is only logged.
  void endCallActionWithUUID(const QUuid& uuid, bool isAnswered);

  void performStartCallAction(const platform::CallAction& action) override;
  void performAnswerCallAction(const platform::CallAction& action) override;
  void performEndCallAction(const platform::CallAction& action) override;
  void didActivateAudioSession() override;
  void didDeactivateAudioSession() override;

 private:
  explicit ProviderDelegate(std::shared_ptr<platform::CallScreen> provider)
      : provider_(std::move(provider)) {}
  void configProvider();
  std::shared_ptr<ProviderUserDelegate> delegate() const;

  std::shared_ptr<platform::CallScreen> provider_;
  mutable std::mutex mutex_;
  std::weak_ptr<ProviderUserDelegate> delegate_;
};

}  // namespace shell
