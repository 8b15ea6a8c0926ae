#include "shell/alert_controller_custom.h"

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
  // Made in the queued step too: a screen must not die with a call still queued at exit.
  platform::MainQueue::async(
      [=, left = std::move(leftActionBlock), right = std::move(rightActionBlock)]() mutable {
        present(baseAlert(title, message, leftActionTitle, rightActionTitle, std::move(left),
                          std::move(right)));
      });
}

}  // namespace shell
