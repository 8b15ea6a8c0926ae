/*
 * Builds an alert with one button per share activity and a Cancel button, and routes them all into
 * a single callback. Each button captures its own activity string, while the callback itself is
 * shared between them. Button titles come from a lookup that falls back to the activity string.
 */
#include "platform/ui/share_chooser.h"

#include "platform/share_sheet.h"
#include "platform/strings.h"

namespace ui {

QString shareActivityTitle(const QString& activity) {
  if (activity == platform::ShareSheet::kOpenFolder)
    return platform::Strings::get("ShareActivityOpenFolder");
  if (activity == platform::ShareSheet::kCopyPath)
    return platform::Strings::get("ShareActivityCopyPath");
  // An activity without a title of its own is shown under its raw string.
  return activity;
}

std::shared_ptr<AlertController> shareChooser(std::function<void(const QString& activity)> chosen) {
  auto chooser = AlertController::alertControllerWithTitle(
      platform::Strings::get("ShareActivityTitle"), QString());
  // The callback is moved once into shared storage, so the buttons all run the same object and any
  // state it holds is common to them.
  auto answer = std::make_shared<std::function<void(const QString&)>>(std::move(chosen));
  for (const QString& activity : platform::ShareSheet::shared().activities()) {
    chooser->addAction({shareActivityTitle(activity), AlertAction::Style::Default,
                        [answer, activity] { (*answer)(activity); }});
  }
  chooser->addAction({platform::Strings::get("ActionTitleCancel"), AlertAction::Style::Cancel,
                      [answer] { (*answer)(QString()); }});
  chooser->setPreferredAction(0);
  return chooser;
}

}  // namespace ui
