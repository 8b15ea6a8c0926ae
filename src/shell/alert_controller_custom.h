#pragma once

#include <QString>
#include <functional>

namespace shell {

// The app's alerts for pushes, presented over the key window's root. A newer alert replaces
// one the root presents, so of several in quick succession the newest is the one on screen;
// one asked for while another still waits to be presented takes its place. Main thread.
class AlertControllerCustom {
 public:
  // One button, "ConfigViewLanguage31", that only closes the alert.
  static void showTips(const QString& title, const QString& message);
  // A button per title given, left first; each runs its action, if any, once the alert closed.
  // Everything happens on a later turn of the main loop: the alert the root presents is
  // looked at and replaced then, never when the alert is asked for.
  static void showAlertVCTitle(const QString& title, const QString& message,
                               const QString& leftActionTitle, const QString& rightActionTitle,
                               std::function<void()> leftActionBlock,
                               std::function<void()> rightActionBlock);
  // Alerts asked for and not presented yet: at most one.
  static int waitingCount();
};

}  // namespace shell
