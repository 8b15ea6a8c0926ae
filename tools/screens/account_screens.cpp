// The sign-in screen, the registration form's widgets, and the registration and
// forgotten-password screens in each of their steps against a simulated cloud.
#include <QApplication>
#include <QVBoxLayout>

#include "account/app_messages.h"
#include "account/forget_view_controller.h"
#include "account/login_view_controller.h"
#include "account/protocol_view.h"
#include "account/register_tf_view.h"
#include "account/register_view_controller.h"
#include "account/we_chat_api.h"
#include "local_world.h"
#include "platform/config.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/user_defaults.h"
#include "screen_registry.h"
#include "ui_foundation/tips_alert_view.h"

namespace account_screens {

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

// Reached with the keyboard: both fields typed, Tab on to the sign-in button, which wears the
// focus ring.
screens::Registrar signInKeyboard("account_sign_in_keyboard", [](screens::Stage& stage) {
  auto screen = showSignIn(stage);
  stage.window().show();
  stage.window().activateWindow();
  stage.settle();
  screen->userIDTF()->textField()->setText("demo");
  screen->pwTF()->textField()->setText("porchlight1");
  screen->loginButton()->setFocus(Qt::TabFocusReason);
  stage.window().setAttribute(Qt::WA_KeyboardFocusChange);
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

// The simulated cloud of these pictures, alive until the program ends so that a request kept
// waiting is still out when its picture is taken.
devsim::World& cloud() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// Points the app at this file's cloud while one picture is made, then back where it was, so
// other areas' pictures keep their own worlds.
class UsingCloud {
 public:
  UsingCloud() : saved_(platform::Config::get()) { cloud().applyToConfig(); }
  ~UsingCloud() { platform::Config::set(saved_); }

 private:
  platform::ConfigValues saved_;
};

// Waits until the cloud has a request for `path`: a request kept waiting there is on its way
// and needs this file's cloud no more.
void waitForRequest(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    for (const auto& request : cloud().cloud().requests())
      if (request.path == path) return;
    screens::spin(25);
  }
}

// Types into a field as a user would, one key at a time.
void type(ui::TextField* field, const QString& text) {
  field->setFocus();
  for (const QChar c : text) field->insert(QString(c));
}

void endEditing(QWidget* screen) {
  if (QWidget* focused = QApplication::focusWidget(); focused && screen->isAncestorOf(focused))
    focused->clearFocus();
}

// `screen` pushed over the sign-in screen, as its buttons open it.
template <class Screen>
std::shared_ptr<Screen> pushOverSignIn(screens::Stage& stage, std::shared_ptr<Screen> screen) {
  auto nav =
      std::make_shared<ui::NavigationController>(std::make_shared<account::LoginViewController>(0));
  stage.window().setRootViewController(nav);
  stage.window().makeKeyAndVisible();
  QApplication::setActiveWindow(&stage.window());
  nav->pushViewController(screen, false);
  return screen;
}

// A countdown that stands still at the given second.
class StoppedCountdown : public account::CodeCountdown {
 public:
  explicit StoppedCountdown(int at) : at_(at) {}
  void start(int, GCDTimer::Tick tick, const void*) override { tick(at_); }
  void cancel(const void*) override {}

 private:
  int at_;
};

using account::RegisterViewController;

std::shared_ptr<RegisterViewController> showRegister(screens::Stage& stage) {
  return pushOverSignIn(stage, std::make_shared<RegisterViewController>());
}

// Types the demo user's name and password and presses the sign-in button.
void signInAsDemo(account::LoginViewController* screen) {
  screen->userIDTF()->textField()->clear();  // the name an earlier picture signed in with
  type(screen->userIDTF()->textField(), "demo");
  type(screen->pwTF()->textField(), "porchlight1");
  endEditing(screen);
  screen->clickLoginButton();
}

// The sign-in button pressed with the cloud out of reach: the indicator while the request is
// out, then the reason.
screens::Registrar signInTrying("account_sign_in_trying", [](screens::Stage& stage) {
  cloud().cloud().setDelay("POST", "/v1/api/user/login", 120'000);
  UsingCloud using_;
  auto screen = showSignIn(stage);
  stage.settle();
  signInAsDemo(screen.get());
  waitForRequest("/v1/api/user/login");
  stage.settle();
});

screens::Registrar signInNoConnection("account_sign_in_no_connection", [](screens::Stage& stage) {
  // The app's own way of showing a short message.
  account::AppMessages::setPresenter([](const QString& text) {
    auto* tip = new TipsAlertView;
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->showTipsWithContent(text);
    if (!tip->isShow()) delete tip;
  });
  const platform::ConfigValues saved = platform::Config::get();
  platform::ConfigValues down = saved;
  down.cloudBaseUrl = "https://127.0.0.1:1/v1/api/";
  platform::Config::set(down);
  auto screen = showSignIn(stage);
  stage.settle();
  signInAsDemo(screen.get());
  for (int i = 0; i < 200 && screen->indicatorView()->isAnimating(); ++i) screens::spin(25);
  platform::Config::set(saved);
  stage.settle();
  account::AppMessages::setPresenter({});
});

screens::Registrar registerEmpty("account_register",
                                 [](screens::Stage& stage) { showRegister(stage); });

screens::Registrar registerFilled("account_register_filled", [](screens::Stage& stage) {
  auto screen = showRegister(stage);
  screen->setCountdown(std::make_shared<StoppedCountdown>(42));
  type(screen->row(RegisterViewController::kAccountRow)->textField(),
       "first+porch@porchlight.test");
  type(screen->row(RegisterViewController::kPasswordRow)->textField(), "front_door1");
  type(screen->row(RegisterViewController::kConfirmRow)->textField(), "front_door1");
  type(screen->row(RegisterViewController::kCodeRow)->textField(), "482913");
  endEditing(screen.get());
  screen->startCountdownTimer();
  screen->protocolView()->clickSelectedButton();
});

screens::Registrar registerRejected("account_register_rejected", [](screens::Stage& stage) {
  auto screen = showRegister(stage);
  type(screen->row(RegisterViewController::kAccountRow)->textField(), "12345");
  type(screen->row(RegisterViewController::kPasswordRow)->textField(), "short");
  type(screen->row(RegisterViewController::kConfirmRow)->textField(), "shorter");
  endEditing(screen.get());
});

screens::Registrar registerBusy("account_register_busy", [](screens::Stage& stage) {
  UsingCloud using_;
  cloud().cloud().setDelay("PUT", "/v1/api/phone/register", 60000);
  auto screen = showRegister(stage);
  type(screen->row(RegisterViewController::kAccountRow)->textField(), "13912345678");
  endEditing(screen.get());
  screen->sendCapthcaBtnClick();
  waitForRequest("/v1/api/phone/register");
});

using account::ForgetViewController;

std::shared_ptr<ForgetViewController> showForget(screens::Stage& stage) {
  return pushOverSignIn(stage, std::make_shared<ForgetViewController>());
}

void typeIntoRow(const ForgetViewController& screen, const QString& text) {
  type(screen.tfView()->textField(), text);
}

// The wizard taken to its code step by a real code request.
std::shared_ptr<ForgetViewController> forgetAtCode(screens::Stage& stage) {
  auto screen = showForget(stage);
  typeIntoRow(*screen, "demo@porchlight.test");
  screen->clickDoneButton();
  for (int i = 0; i < 200 && screen->step() == 0; ++i) screens::spin(25);
  return screen;
}

// The code step without its tip, as a tap leaves it.
std::shared_ptr<ForgetViewController> forgetAtCodeUntipped(screens::Stage& stage) {
  auto screen = forgetAtCode(stage);
  if (TipsAlertView* tip = screen->tipsAlertView()) {
    tip->clickTap();
    for (int i = 0; i < 40 && tip->isShow(); ++i) screens::spin(25);
  }
  return screen;
}

screens::Registrar forgetAccount("account_forget_account", [](screens::Stage& stage) {
  typeIntoRow(*showForget(stage), "demo@porchlight.test");
});

screens::Registrar forgetBusy("account_forget_busy", [](screens::Stage& stage) {
  UsingCloud using_;
  cloud().cloud().setDelay("PUT", "/v1/api/phone/retrieve", 60000);
  auto screen = showForget(stage);
  typeIntoRow(*screen, "13800000000");
  screen->clickDoneButton();
  waitForRequest("/v1/api/phone/retrieve");
});

screens::Registrar forgetCode("account_forget_code", [](screens::Stage& stage) {
  UsingCloud using_;
  forgetAtCode(stage);
});

screens::Registrar forgetCodeTyped("account_forget_code_typed", [](screens::Stage& stage) {
  UsingCloud using_;
  auto screen = forgetAtCodeUntipped(stage);
  typeIntoRow(*screen, "4829");
});

screens::Registrar forgetNewPassword("account_forget_new_password", [](screens::Stage& stage) {
  UsingCloud using_;
  auto screen = forgetAtCodeUntipped(stage);
  typeIntoRow(*screen, "482913");
  screen->clickDoneButton();
  typeIntoRow(*screen, "front_door1");
});

screens::Registrar forgetConfirm("account_forget_confirm", [](screens::Stage& stage) {
  UsingCloud using_;
  auto screen = forgetAtCodeUntipped(stage);
  typeIntoRow(*screen, "482913");
  screen->clickDoneButton();
  typeIntoRow(*screen, "front_door1");
  screen->clickDoneButton();
  typeIntoRow(*screen, "front_door");
});

screens::Registrar forgetCodeError("account_forget_code_error", [](screens::Stage& stage) {
  UsingCloud using_;
  auto screen = forgetAtCodeUntipped(stage);
  for (const char* text : {"000000", "front_door1", "front_door1"}) {
    typeIntoRow(*screen, text);
    screen->clickDoneButton();
  }
  for (int i = 0; i < 200 && screen->step() != 1; ++i) screens::spin(25);
});

}  // namespace account_screens
