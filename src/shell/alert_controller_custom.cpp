#include "shell/alert_controller_custom.h"

#include <optional>
#include <utility>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"

namespace shell {
namespace {

std::shared_ptr<ui::AlertController> baseAlert(const QString& title, const QString& message,
                                               const QString& leftActionTitle,
                                               const QString& rightActionTitle,
                                               std::function<void()> leftActionBlock,
                                               std::function<void()> rightActionBlock) {
  auto alert = ui::AlertController::alertControllerWithTitle(title, message);
  // Of two buttons the left one declines (Escape's), the right one is the answer (Enter's).
  const bool two = !leftActionTitle.isEmpty() && !rightActionTitle.isEmpty();
  if (!leftActionTitle.isEmpty()) {
    alert->addAction({leftActionTitle,
                      two ? ui::AlertAction::Style::Cancel : ui::AlertAction::Style::Default,
                      std::move(leftActionBlock)});
  }
  if (!rightActionTitle.isEmpty()) {
    alert->addAction(
        {rightActionTitle, ui::AlertAction::Style::Default, std::move(rightActionBlock)});
  }
  return alert;
}

void present(std::shared_ptr<ui::AlertController> alert) {
  ui::Window* window = ui::Window::keyWindow();
  ui::ViewController* root = window ? window->rootViewController() : nullptr;
  if (!root) {
    DLOG("alert not shown, no window: %s", qUtf8Printable(alert->title()));
    return;
  }
  auto show = [alert, root = QPointer<ui::ViewController>(root)] {
    if (!root) return;
    ui::ViewController* presented = root->presentedViewController();
    (presented ? presented : root.data())->presentViewController(alert, true);
  };
  // Only an alert the root presents itself is replaced; one presented further up stays.
  if (dynamic_cast<ui::AlertController*>(root->presentedViewController())) {
    root->dismissViewController(false, show);
  } else {
    show();
  }
}

// The alert asked for and not presented yet; main only. Never let go: a screen its actions
// hold would otherwise go after the application object at exit.
struct Waiting {
  QString title;
  QString message;
  QString leftActionTitle;
  QString rightActionTitle;
  std::function<void()> leftActionBlock;
  std::function<void()> rightActionBlock;
};

std::optional<Waiting>& waiting() {
  static auto* slot = new std::optional<Waiting>;
  return *slot;
}

}  // namespace

void AlertControllerCustom::showTips(const QString& title, const QString& message) {
  showAlertVCTitle(title, message, platform::Strings::get("ConfigViewLanguage31"), QString(), {},
                   {});
}

void AlertControllerCustom::showAlertVCTitle(const QString& title, const QString& message,
                                             const QString& leftActionTitle,
                                             const QString& rightActionTitle,
                                             std::function<void()> leftActionBlock,
                                             std::function<void()> rightActionBlock) {
  std::optional<Waiting>& slot = waiting();
  const bool queued = slot.has_value();
  // It would be replaced as soon as it showed: a burst costs one alert, not one each.
  if (queued) DLOG("alert of %s dropped: a newer one came", qUtf8Printable(slot->title.left(64)));
  slot = Waiting{title,
                 message,
                 leftActionTitle,
                 rightActionTitle,
                 std::move(leftActionBlock),
                 std::move(rightActionBlock)};
  if (queued) return;
  // Made in the queued step: a screen must not die with a call still queued at exit.
  platform::MainQueue::async([] {
    std::optional<Waiting> next = std::exchange(waiting(), std::nullopt);
    if (!next) return;
    present(baseAlert(next->title, next->message, next->leftActionTitle, next->rightActionTitle,
                      std::move(next->leftActionBlock), std::move(next->rightActionBlock)));
  });
}

int AlertControllerCustom::waitingCount() { return waiting() ? 1 : 0; }

}  // namespace shell
