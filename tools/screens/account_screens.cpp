// The sign-in screen and the registration form's widgets.
#include <QVBoxLayout>

#include "account/login_view_controller.h"
#include "account/protocol_view.h"
#include "account/register_tf_view.h"
#include "account/we_chat_api.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"
#include "screen_registry.h"

namespace {

class NoWeChatApp : public account::WeChatApi {
 public:
  bool isWXAppInstalled() const override { return false; }
  bool sendAuthReq(const QString&, const QString&) override { return false; }
  bool handleOpenURL(const QUrl&, account::WXApiDelegate*) override { return false; }
};

std::shared_ptr<account::LoginViewController> showSignIn(screens::Stage& stage) {
  auto screen = std::make_shared<account::LoginViewController>(0);
  stage.window().setRootViewController(std::make_shared<ui::NavigationController>(screen));
  return screen;
}

// A plain screen holding the registration form's rows and the terms line.
class FormSample : public ui::ViewController {
 protected:
  void viewDidLoad() override {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 80, 20, 80);
    const char* placeholders[] = {"RegisterViewLanguage30", "LoginViewLanguage6"};
    for (int i = 0; i < 2; ++i) {
      auto* row = new account::RegisterTFView(this);
      row->setTfName(i == 0 ? platform::Strings::get("ForgetViewLanguage2") : QString());
      if (i == 1) row->setTitleW(0);
      row->textField()->setPlaceholderText(platform::Strings::get(placeholders[i]));
      row->setFixedHeight(50);
      layout->addWidget(row);
    }
    auto* terms = new account::ProtocolView(this);
    terms->setFixedHeight(40);
    terms->clickSelectedButton();
    layout->addWidget(terms);
    layout->addStretch();
  }
};

screens::Registrar signIn("account_sign_in", [](screens::Stage& stage) { showSignIn(stage); });

screens::Registrar signInRemembered("account_sign_in_remembered", [](screens::Stage& stage) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(account::LoginViewController::kLatestUserKey, "demo");
  defaults.setString(QString(account::LoginViewController::kRememberedPasswordPrefix) + "demo",
                     "porchlight1");
  showSignIn(stage);
  defaults.remove(account::LoginViewController::kLatestUserKey);
  defaults.remove(QString(account::LoginViewController::kRememberedPasswordPrefix) + "demo");
});

screens::Registrar signInBusy("account_sign_in_busy",
                              [](screens::Stage& stage) { showSignIn(stage)->startIndicator(); });

screens::Registrar signInWithoutWeChat("account_sign_in_without_wechat", [](screens::Stage& stage) {
  account::WeChatApi::setShared(std::make_shared<NoWeChatApp>());
  showSignIn(stage);
  account::WeChatApi::setShared(nullptr);
});

screens::Registrar formRows("account_form_rows", [](screens::Stage& stage) {
  stage.window().setRootViewController(std::make_shared<FormSample>());
});

}  // namespace
