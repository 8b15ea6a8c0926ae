/*
 * Shows one-button tips above the screen in front and closes the shared relay session.
 */
#include "settings/settings_screen_support.h"

#include "link/connect_sever_manager.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/window.h"

namespace settings {

void SettingsScreenSupport::showTipsWithString(const QString& text) {
  // The text is captured by value, because the alert is built later, when the caller's string may
  // be gone.
  platform::MainQueue::async([text] {
    ui::Window* window = ui::Window::keyWindow();
    // Without a key window or a root controller there is nothing to present on, and the tip is
    // dropped.
    ui::ViewController* presenter = window ? window->rootViewController() : nullptr;
    if (!presenter) return;
    while (presenter->presentedViewController()) presenter = presenter->presentedViewController();
    auto alert = ui::AlertController::alertControllerWithTitle(QString(), text);
    alert->addAction(
        {platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, {}});
    presenter->presentViewController(alert, true);
  });
}

void SettingsScreenSupport::closeDeviceSession() {
  devlink::ConnectSeverManager::shareManager()->disConnectSeverWithSocketFd(0);
}

}  // namespace settings
