/*
 * Shows a ringing call in up to two places, a notification with answer and decline actions and a
 * panel over the app's window, and plays a ring sound meanwhile. A choice on either goes through
 * `chose` to the base class, which asks the delegate and calls `withdraw` once the call stops
 * ringing. `withdraw` then removes both faces, whichever was used. `faces_` has an entry for each
 * ringing call and decides whether the sound goes on.
 */
#include "platform/call_screen_desktop.h"

#include "platform/call_screen_panel.h"
#include "platform/dlog.h"
#include "platform/sound_player.h"
#include "platform/strings.h"
#include "platform/ui/window.h"

namespace platform {

DesktopCallScreen::DesktopCallScreen(std::shared_ptr<UserNotifications> notifications)
    : notifications_(std::move(notifications)) {}

DesktopCallScreen::~DesktopCallScreen() {
  for (auto& [uuid, faces] : faces_) delete faces.panel.data();
}

CallScreenPanel* DesktopCallScreen::panel(const QUuid& uuid) const {
  const auto it = faces_.find(uuid);
  return it == faces_.end() ? nullptr : it->second.panel.data();
}

bool DesktopCallScreen::isRinging() const { return ring_ && ring_->isPlaying(); }

void DesktopCallScreen::showRinging(const QUuid& uuid, const CallUpdate& update) {
  Faces& faces = faces_[uuid];
  // The callbacks below hold the screen weakly, so a click that comes after it is gone does
  // nothing.
  std::weak_ptr<CallScreen> weak = weak_from_this();
  const QString caller =
      update.localizedCallerName.isEmpty() ? update.handleValue : update.localizedCallerName;
  const QString appName = configuration().localizedName;
  if (notifications_) {
    ActionNotification notification{caller,
                                    appName,
                                    {{kAnswerAction, Strings::get("CallScreenAnswer")},
                                     {kDeclineAction, Strings::get("CallScreenDecline")}}};
    faces.notification = notifications_->presentActionNotification(
        notification, [weak, uuid](const QString& action, const QString& token) {
          auto self = std::static_pointer_cast<DesktopCallScreen>(weak.lock());
          // Both names are checked, or an unknown action would count as a decline.
          if (self && (action == kAnswerAction || action == kDeclineAction)) {
            self->chose(uuid, action == kAnswerAction, token);
          }
        });
  }
  ui::Window* window = ui::Window::keyWindow();
  // A hidden or minimized window gets no panel; the notification, if there is a service for it, is
  // then the only face.
  if (window && window->isVisible() && !window->isMinimized()) {
    // Binds the answer into a callback for one button. The click happens in the app's own window,
    // so it passes no activation token.
    auto choose = [weak, uuid](bool answer) {
      return [weak, uuid, answer] {
        if (auto self = std::static_pointer_cast<DesktopCallScreen>(weak.lock())) {
          self->chose(uuid, answer, {});
        }
      };
    };
    faces.panel = new CallScreenPanel(caller, appName, choose(false), choose(true));
    window->addOverlay(faces.panel);
  }
  startRing();
}

void DesktopCallScreen::withdraw(const QUuid& uuid) {
  const auto it = faces_.find(uuid);
  if (it == faces_.end()) return;
  // Copied because erasing the entry invalidates it. The entry goes first, so the call no longer
  // counts as ringing while its faces are removed.
  const Faces faces = it->second;
  faces_.erase(it);
  if (faces.notification && notifications_) {
    notifications_->cancelLocalNotification(faces.notification);
  }
  if (CallScreenPanel* panel = faces.panel) {
    if (auto* window = qobject_cast<ui::Window*>(panel->parentWidget())) {
      window->removeOverlay(panel);
    }
    // Deletion waits for the event loop, so panel code still on the stack does not lose its
    // object.
    panel->deleteLater();
  }
  // With two calls ringing, the first to be withdrawn leaves the sound on for the other.
  if (faces_.empty()) stopRing();
}

void DesktopCallScreen::chose(const QUuid& uuid, bool answer, const QString& activationToken) {
  if (answer) {
    // Only an answer brings the window forward; declining leaves the user where they were.
    raiseWindow(activationToken);
    userAnswer(uuid);
  } else {
    userEnd(uuid);
  }
}

void DesktopCallScreen::raiseWindow(const QString& activationToken) {
  ui::Window* window = ui::Window::keyWindow();
  if (!window) return;
  // A Wayland compositor lets a window take the focus only with the token the notification
  // service got for the click.
  if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
  window->showNormal();
  window->raise();
  window->activateWindow();
}

void DesktopCallScreen::startRing() {
  // The player is made once and reused. If loading fails it stays null, and the next ringing call
  // tries again.
  if (!ring_) {
    QString error;
    ring_ = SoundPlayer::withName(QStringLiteral("ring.caf"), &error);
    if (!ring_) {
      DLOG("call ring: %s", qUtf8Printable(error));
      return;
    }
    // Replaying at each finish makes the sound loop. `withdraw` erases the entry before it stops
    // the player, so a finish reported by that stop does not start it again.
    ring_->setFinished([this](bool) {
      if (!faces_.empty()) ring_->play();
    });
  }
  // A second call that rings while the sound plays does not restart it.
  if (!ring_->isPlaying() && ring_->prepareToPlay()) ring_->play();
}

void DesktopCallScreen::stopRing() {
  if (ring_ && ring_->isPlaying()) ring_->stop();
}

}  // namespace platform
