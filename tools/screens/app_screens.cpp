// The alerts the app shows at start when its hand-over socket or its settings file cannot be
// had, over the sign-in screen a first start shows.
#include <memory>

#include "account/login_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "screen_registry.h"

namespace app_screens {

using platform::Strings;

// Puts a new sign-in screen at the window's root before presenting the alert on it, so the alert
// has a screen to stand over. `title` is a key looked up here, while `message` must arrive as
// finished text with its arguments filled in.
void showAlert(screens::Stage& stage, const char* title, const QString& message) {
  auto signIn = std::make_shared<account::LoginViewController>(0);
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(signIn));
  auto alert = ui::AlertController::alertControllerWithTitle(Strings::get(title), message);
  alert->addAction({Strings::get("AppAlertOK"), ui::AlertAction::Style::Cancel, {}});
  signIn->presentViewController(alert, false);
}

// Sample paths used only as message text; nothing here opens them, so the pictures don't depend on
// the machine's own files.
const QString kSocket = QStringLiteral("/run/user/1000/porchlight-3f2a9c41d07e");
const QString kSettings = QStringLiteral("/home/ana/.config/porchlight/user-defaults.json");

// The strings are looked up inside the lambdas, so when a picture is rendered and not while this
// array is being initialised.
const screens::Registrar pictures[] = {
    {"app_hand_over_refused",
     [](screens::Stage& stage) {
       showAlert(stage, "HandOverTitle", Strings::get("HandOverRefused").arg(kSocket));
     }},
    {"app_hand_over_unavailable",
     [](screens::Stage& stage) {
       // The two-argument arg() fills both places in one pass, so a percent sign in the path can't
       // be taken for the second place.
       showAlert(
           stage, "HandOverTitle",
           Strings::get("HandOverUnavailable")
               .arg(QStringLiteral("/home/ana/.config/porchlight/run/porchlight-3f2a9c41d07e"),
                    Strings::get("HandOverNotPrivate")));
     }},
    {"app_settings_unreadable",
     [](screens::Stage& stage) {
       showAlert(stage, "UserDefaultsTitle",
                 Strings::get("UserDefaultsUnreadable")
                     .arg(kSettings, QStringLiteral("Permission denied")));
     }},
    {"app_settings_too_large",
     [](screens::Stage& stage) {
       showAlert(stage, "UserDefaultsTitle",
                 Strings::get("UserDefaultsTooLarge").arg(kSettings, QStringLiteral("1")));
     }},
    {"app_settings_unwritable",
     [](screens::Stage& stage) {
       // The inner arg(1) completes the reason first; the outer call then inserts that finished
       // sentence after the path.
       showAlert(stage, "UserDefaultsTitle",
                 Strings::get("UserDefaultsUnwritable")
                     .arg(kSettings, Strings::get("UserDefaultsOverLimit").arg(1)));
     }},
};

}  // namespace app_screens
