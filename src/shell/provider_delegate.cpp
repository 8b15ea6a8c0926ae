/*
 * Connects a call screen to a delegate that hears of the user's actions. create() configures the
 * screen and registers the wrapper with it; reports and end requests then go out through
 * provider_, while starts, answers, ends and audio activation come back through the overrides. The
 * user's delegate is held weakly, so those callbacks must cope with its being gone, and mutex_
 * guards the pointer between setDelegate() and the callbacks.
 */
#include "shell/provider_delegate.h"

#include <QGuiApplication>

#include "platform/audio_session.h"
#include "platform/bundle_info.h"
#include "platform/call_screen_desktop.h"
#include "platform/dlog.h"
#include "shell/call_icon_template.h"

namespace shell {

std::shared_ptr<ProviderDelegate> ProviderDelegate::shareManagerProvider() {
  static std::shared_ptr<ProviderDelegate> instance =
      create(std::make_shared<platform::DesktopCallScreen>());
  return instance;
}

// Configuration is a second step because weak_from_this() is empty until a shared_ptr owns the
// object; called from the constructor, it would register no delegate.
std::shared_ptr<ProviderDelegate> ProviderDelegate::create(
    std::shared_ptr<platform::CallScreen> provider) {
  std::shared_ptr<ProviderDelegate> wrapper(new ProviderDelegate(std::move(provider)));
  wrapper->configProvider();
  return wrapper;
}

void ProviderDelegate::configProvider() {
  platform::CallProviderConfiguration configuration;
  configuration.localizedName = QGuiApplication::applicationDisplayName();
  configuration.supportsVideo = true;
  configuration.maximumCallsPerCallGroup = 1;
  configuration.supportedHandleTypes = {platform::CallProviderConfiguration::PhoneNumber};
  configuration.iconTemplateImageData = callIconTemplate();
  provider_->setConfiguration(configuration);
  provider_->setDelegate(weak_from_this());
  DLOG("bundle icon %s", qUtf8Printable(platform::BundleInfo::main().iconFiles.value(0)));
}

void ProviderDelegate::setDelegate(std::weak_ptr<ProviderUserDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// The lock covers only the copy. The caller gets a strong pointer, which keeps the delegate alive
// through its callback, and the callback runs without mutex_ held, so it may call setDelegate()
// itself.
std::shared_ptr<ProviderUserDelegate> ProviderDelegate::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void ProviderDelegate::reportsIncomingCallWithUuid(const QUuid& uuid, const QString& handle,
                                                   bool hasVideo, Completion completion) {
  platform::CallUpdate update;
  update.handleType = platform::CallProviderConfiguration::PhoneNumber;
  update.handleValue = handle;
  update.hasVideo = hasVideo;
  platform::AudioSession::setUpForVoice();
  provider_->reportNewIncomingCall(uuid, update, [completion](const QString& error) {
    if (!error.isEmpty()) DLOG("report refused: %s", qUtf8Printable(error));
    if (completion) completion(error);
  });
}

void ProviderDelegate::endCallActionWithUUID(const QUuid& uuid, bool isAnswered) {
  DLOG("end call, answered %d", int(isAnswered));
  // A refusal ends in the log; the caller is not told.
  provider_->requestEndCallTransaction(uuid, [](const QString& error) {
    DLOG("end call: %s", error.isEmpty() ? "requested" : qUtf8Printable(error));
  });
}

void ProviderDelegate::performStartCallAction(const platform::CallAction& action) {
  DLOG("start call");
  // The delegate acts before the action is fulfilled. With no delegate the action is fulfilled all
  // the same, so it is not left pending; answers and ends follow the same order.
  if (auto d = delegate()) d->userStartCallAction(action);
  action.fulfill();
}

void ProviderDelegate::performAnswerCallAction(const platform::CallAction& action) {
  DLOG("answer call");
  if (auto d = delegate()) d->userAnswerCallAction(action);
  action.fulfill();
}

void ProviderDelegate::performEndCallAction(const platform::CallAction& action) {
  DLOG("end call action");
  if (auto d = delegate()) d->userEndCallAction(action);
  action.fulfill();
}

void ProviderDelegate::didActivateAudioSession() {
  DLOG("audio session activated");
  if (auto d = delegate()) d->userActivateAudioSession();
}

// Handled here alone: ProviderUserDelegate has a callback for activation but none for
// deactivation.
void ProviderDelegate::didDeactivateAudioSession() {
  platform::AudioSession::sharedInstance().setActive(false);
}

}  // namespace shell
