/*
 * Shows the sign-in form and leaves the sign-in itself to `flows_`, which gets this screen as its
 * host. Before a sign-in the open edits are ended, and ending an edit is also what saves the name
 * and the remembered password. Names are kept in the user defaults and passwords in the secret
 * store, under a key made from the name. `filledFor_` holds the name the password field was last
 * matched with and decides when another remembered password is looked up. The screen must be owned
 * by a shared_ptr before its view loads.
 */
#include "account/login_view_controller.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <mutex>

#include "account/app_messages.h"
#include "account/forget_view_controller.h"
#include "account/register_view_controller.h"
#include "account/text_verification.h"
#include "account/user_login_model.h"
#include "account/we_chat_api_manneger.h"
#include "platform/secret_store.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"

namespace account {
namespace {

// Stored as the "tag" property for `viewWithTag` to find. The register and forget tags also tell
// `clickButton` which screen to open.
enum Tag {
  kUserRowTag = 100,
  kPasswordRowTag = 101,
  kUserFieldTag = 110,
  kPasswordFieldTag = 111,
  kUserLineTag = 11,
  kPasswordLineTag = 12,
  kRegisterTag = 30,
  kForgetTag = 31,
};

constexpr int kOtherLoginHeight = 90;

std::mutex factoryMutex;
// Holds the one factory all sign-in screens share. Callers must hold `factoryMutex` while they use
// the reference, as the setter and `pushDeviceList` do.
LoginViewController::ScreenFactory& deviceListFactory() {
  static LoginViewController::ScreenFactory f;
  return f;
}

QWidget* line(QWidget* parent, int tag) {
  auto* view = new QWidget(parent);
  // Without this a plain child widget does not paint its palette's window colour, and the line
  // would not show.
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(211, 211, 211));
  view->setPalette(palette);
  view->setProperty("tag", tag);
  return view;
}

ui::Button* colouredButton(QWidget* parent, const QString& title, const QColor& normal,
                           const QColor& pressed, int tag) {
  auto* button = new ui::Button(parent);
  button->setTitle(title);
  button->setTitleColor(Qt::white);
  button->setTitleColor(Qt::white, ui::Button::Highlighted);
  button->setBackgroundColor(normal);
  button->setBackgroundColor(pressed, ui::Button::Highlighted);
  button->setTitleFont(ui::Style::systemFont(17));
  button->setProperty("tag", tag);
  return button;
}

}  // namespace

void LoginViewController::setDeviceListFactory(ScreenFactory factory) {
  std::lock_guard lock(factoryMutex);
  deviceListFactory() = std::move(factory);
}

// The flows get a plain pointer to this screen, which is why the destructor has to detach it.
LoginViewController::LoginViewController(uint64_t popUpState) : flows_(SignInFlows::create(this)) {
  flows_->setPopUpState(popUpState);
}

// The flows are shared and were also handed to the WeChat manager, so they may outlive the screen;
// detaching ends their use of the host pointer.
LoginViewController::~LoginViewController() {
  observeKeyboard(false);
  flows_->detachHost();
}

void LoginViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  headImageView_ = new ui::ImageView(ui::Image::named(QStringLiteral("loginLogo")), this);
  headImageView_->setCornerRadius(5);

  userRow_ = new QWidget(this);
  userRow_->setProperty("tag", kUserRowTag);
  passwordRow_ = new QWidget(this);
  passwordRow_->setProperty("tag", kPasswordRowTag);
  userIDTF_ = new LoginTFView(userRow_);
  userIDTF_->setProperty("tag", kUserFieldTag);
  pwTF_ = new LoginTFView(passwordRow_);
  pwTF_->setProperty("tag", kPasswordFieldTag);
  struct FieldLook {
    LoginTFView* view;
    const char* icon;
    const char* placeholder;
    bool secure;
  };
  // Sets up both rows in one pass. The secure flag also decides on the clear button, so the
  // password gets one and the name does not.
  for (const FieldLook& look : {FieldLook{userIDTF_, "logo_user_ic", "LoginViewLanguage10", false},
                                FieldLook{pwTF_, "logo_pwd_ic", "LoginViewLanguage6", true}}) {
    look.view->setHeadImage(ui::Image::named(QString::fromLatin1(look.icon)));
    ui::TextField* field = look.view->textField();
    field->setPlaceholderText(platform::Strings::get(look.placeholder));
    field->setTextColor(Qt::black);
    field->setFont(ui::Style::systemFont(17));
    field->setSecureTextEntry(look.secure);
    field->setClearButtonEnabled(look.secure);
    field->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    field->setDelegate(this);
  }

  // Tag 0 reads the same as no tag at all, so `viewWithTag` cannot single out this line.
  topLine_ = line(this, 0);
  userLine_ = line(this, kUserLineTag);
  passwordLine_ = line(this, kPasswordLineTag);

  rememberStrip_ = new QWidget(this);
  remButton_ = new ui::Button(rememberStrip_);
  remButton_->setBackgroundImage(ui::Image::named(QStringLiteral("unSelected_ic")));
  remButton_->setBackgroundImage(ui::Image::named(QStringLiteral("selected_ic")),
                                 ui::Button::Selected);
  connect(remButton_, &ui::Button::clicked, this, [this] { clickRemeberButton(); });
  rememberLabel_ = new ui::Label(platform::Strings::get("LoginViewLanguage11"), rememberStrip_);
  rememberLabel_->setTextColor(Qt::black);
  rememberLabel_->setFont(ui::Style::systemFont(15));

  loginButton_ = colouredButton(this, platform::Strings::get("LoginViewLanguage1"),
                                QColor(18, 150, 219), Qt::gray, 0);
  connect(loginButton_, &ui::Button::clicked, this, [this] { clickLoginButton(); });
  registerButton_ = colouredButton(this, platform::Strings::get("LoginViewLanguage2"),
                                   QColor(17, 131, 48), QColor(116, 186, 29), kRegisterTag);
  connect(registerButton_, &ui::Button::clicked, this, [this] { clickButton(kRegisterTag); });
  forgetButton_ = colouredButton(this, platform::Strings::get("LoginViewLanguage3"),
                                 QColor(17, 131, 48), QColor(116, 186, 29), kForgetTag);
  connect(forgetButton_, &ui::Button::clicked, this, [this] { clickButton(kForgetTag); });

  const QStringList icons = flows_->otherLoginImageNames();
  otherLoginView_ = new OtherLoginView(icons, icons, this);
  otherLoginView_->setVisible(!icons.isEmpty());
  // Needs a shared_ptr owner already in place, so the view cannot be loaded from the constructor.
  otherLoginView_->setDelegate(std::static_pointer_cast<LoginViewController>(shared_from_this()));

  // WeChat's answers go to the flows, not to this screen.
  WeChatApiManneger::shareManager().setDelegate(flows_);
  layoutViews();
}

void LoginViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (isViewLoaded()) layoutViews();
}

// Places everything from the logo's bottom edge, 120 above the middle. In a window of 400 by 800
// that edge is 280, the rows start at 301 and 344, the remember strip at 386, the sign-in button
// at 426 and the two lower buttons at 476.
void LoginViewController::layoutViews() {
  constexpr int kSide = 20;
  constexpr int kRowHeight = 42;
  const int w = width();
  const int h = height();
  const int logoBottom = h / 2 - 120;
  headImageView_->setGeometry((w - 80) / 2, logoBottom - 80, 80, 80);

  QWidget* rows[] = {userRow_, passwordRow_};
  LoginTFView* fields[] = {userIDTF_, pwTF_};
  for (int i = 0; i < 2; ++i) {
    // Rows are 42 high but 43 apart, which leaves one pixel between them for `userLine_`.
    rows[i]->setGeometry(kSide, logoBottom + 21 + 43 * i, w - 2 * kSide, kRowHeight);
    const int fieldHeight = qRound(kRowHeight * 0.7);
    fields[i]->setGeometry(0, (kRowHeight - fieldHeight) / 2, rows[i]->width(), fieldHeight);
  }
  topLine_->setGeometry(0, userRow_->y() - 1, w, 1);
  // QRect's bottom() is the last row of pixels inside the rectangle, so the line needs the + 1 to
  // lie just below it.
  userLine_->setGeometry(kSide, userRow_->geometry().bottom() + 1, w - kSide, 1);
  passwordLine_->setGeometry(0, passwordRow_->geometry().bottom() + 1, w, 1);

  const int passwordBottom = passwordRow_->y() + passwordRow_->height();
  rememberStrip_->setGeometry(0, passwordBottom, w, 40);
  remButton_->setGeometry(kSide, 10, 20, 20);
  rememberLabel_->setGeometry(kSide + 20 + 20, 0, qMax(0, w - 60), 40);

  loginButton_->setGeometry(kSide, passwordBottom + 40, w - 2 * kSide, 40);
  loginButton_->setCornerRadius(20);
  const int linkTop = loginButton_->y() + 40 + 10;
  // The two buttons share the width with a gap of 2 in the middle: at 400 the left one covers 20
  // to 198 and the right one 201 to 379, each 179 wide.
  registerButton_->setGeometry(kSide, linkTop, w / 2 - 1 - kSide, 40);
  forgetButton_->setGeometry(w / 2 + 1, linkTop, w - kSide - (w / 2 + 1), 40);
  registerButton_->setCornerRadius(20);
  forgetButton_->setCornerRadius(20);

  otherLoginView_->setGeometry(0, h - kOtherLoginHeight, w, kOtherLoginHeight);
  // The cover and its indicator exist only once `indicatorView` has been called, hence the null
  // checks.
  if (indicatorCover_) indicatorCover_->setGeometry(rect());
  if (indicatorView_)
    indicatorView_->move((w - indicatorView_->width()) / 2, (h - indicatorView_->height()) / 2);
}

// Searches the children at any depth and returns the first match, or null. A widget without the
// property counts as tag 0.
QWidget* LoginViewController::viewWithTag(int tag) const {
  for (QWidget* child : findChildren<QWidget*>())
    if (child->property("tag").toInt() == tag) return child;
  return nullptr;
}

void LoginViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (ui::Window* window = hostWindow())
    window->setStatusBarStyle(ui::Window::StatusBarStyle::Dark);
  if (ui::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true);
  // Nothing behind the sign-in is open to a user who is not signed in.
  if (ui::TabBarController* tabs = tabBarController()) tabs->setTabBarHidden(true);
  observeKeyboard(true);
  // Runs at each appearance, so the name field is filled again from the stored name when the user
  // comes back to this screen.
  getLatestUserSSID();
}

void LoginViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  observeKeyboard(false);
}

// Drops the old connection first, so repeated calls with true leave a single one and a keyboard
// change is handled once.
void LoginViewController::observeKeyboard(bool observe) {
  QObject::disconnect(keyboardConnection_);
  if (!observe) return;
  // Desktop sessions rarely have an on-screen keyboard; when one shows, the focused row moves
  // above it.
  QInputMethod* input = QGuiApplication::inputMethod();
  keyboardConnection_ = connect(input, &QInputMethod::visibleChanged, this, [this, input] {
    if (input->isVisible()) {
      // Qt's signal carries no animation time, so a fixed 250 ms is used both ways.
      keyBoardWillShow(250, input->keyboardRectangle().toRect());
    } else {
      keyBoardWillHide(250);
    }
  });
}

// How far the screen must rise for the row to clear the keyboard with 5 to spare. A row at 344, 42
// high, with the keyboard's top at 360 overlaps by 26 and gives 31; a row that ends at or above
// the keyboard gives 0.
int LoginViewController::keyboardLift(const QRect& focusedRow, int keyboardTop) {
  const int overlap = focusedRow.y() + focusedRow.height() - keyboardTop;
  return overlap > 0 ? 5 + overlap : 0;
}

void LoginViewController::keyBoardWillShow(int durationMs, const QRect& endFrame) {
  const int lift = keyboardLift(tempRect_, endFrame.y());
  if (lift == 0) return;
  auto* animation = new QPropertyAnimation(this, "pos", this);
  animation->setDuration(durationMs);
  // An absolute position, not a shift from the current one, so a second call while the screen is
  // raised does not add up.
  animation->setEndValue(QPoint(0, -lift));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoginViewController::keyBoardWillHide(int durationMs) {
  auto* animation = new QPropertyAnimation(this, "pos", this);
  animation->setDuration(durationMs);
  animation->setEndValue(QPoint(0, 0));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Ends the last edit begun and then whichever field still reports itself as editing, so their
// end-of-edit handlers store name and password before the sign-in starts.
void LoginViewController::endEditing() {
  if (tmpTextField_) tmpTextField_->resignFirstResponder();
  if (userIDTF_->textField()->isEditing()) userIDTF_->textField()->resignFirstResponder();
  if (pwTF_->textField()->isEditing()) pwTF_->textField()->resignFirstResponder();
}

void LoginViewController::mousePressEvent(QMouseEvent* event) {
  if (tmpTextField_) tmpTextField_->resignFirstResponder();
  event->accept();
}

void LoginViewController::clickLoginButton() {
  endEditing();
  flows_->loginFuction();
}

// A tag that is neither of the two leaves `next` null and nothing is pushed; the same goes for a
// screen without a navigation controller.
void LoginViewController::clickButton(int tag) {
  if (tmpTextField_) tmpTextField_->resignFirstResponder();
  std::shared_ptr<ui::ViewController> next;
  if (tag == kRegisterTag) {
    auto registration = std::make_shared<RegisterViewController>();
    // Held weakly because the registration screen keeps the block, and this screen may be gone
    // when it runs.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    registration->setRegisterSuccessBlock([weak](const RegisterModel& model) {
      auto self = std::static_pointer_cast<LoginViewController>(weak.lock());
      if (!self) return;
      self->userIDTF_->textField()->setText(model.username);
      self->pwTF_->textField()->setText(model.password);
      // Marks the password as belonging to this name, so that leaving the name field unchanged
      // does not look up another one.
      self->filledFor_ = model.username;
    });
    next = registration;
  } else if (tag == kForgetTag) {
    next = std::make_shared<ForgetViewController>();
  }
  ui::NavigationController* nav = navigationController();
  if (next && nav) nav->pushViewController(next, true);
}

void LoginViewController::clickRemeberButton() {
  // Toggled before saving, because `saveUserInfo` reads the button to choose between storing and
  // removing.
  remButton_->setSelected(!remButton_->isSelected());
  saveUserInfo();
}

// Fills in the password remembered for the name now in the field. If the password field still
// holds what was remembered for name A and the name becomes B, it gets B's password, or is emptied
// if B has none. If the user typed something else, that text stays.
void LoginViewController::getUserInfo() {
  auto& secrets = UserLoginModel::secrets();
  // A password the user typed stays, whichever field was typed first; one remembered for the
  // name before never goes with another name.
  const QString inField = pwTF_->textField()->text();
  const bool typed =
      !inField.isEmpty() && inField != secrets.string(kRememberedPasswordPrefix + filledFor_);
  // Must come after the comparison, which needs the previous name, and before the return, so that
  // a typed password is tied to the new name too.
  filledFor_ = userIDTF_->textField()->text();
  if (typed) return;
  const QString remembered = secrets.string(kRememberedPasswordPrefix + filledFor_);
  pwTF_->textField()->setText(remembered);
  if (!remembered.isEmpty()) remButton_->setSelected(true);
}

// Stores the password when the box is ticked and removes a stored one when it is not. A ticked box
// with an empty field changes nothing, so clearing the field does not lose the remembered
// password.
void LoginViewController::saveUserInfo() {
  // Every write to the keyring may ask the user to unlock it (or make one): only a password to
  // remember, or one remembered that is to go, is worth that.
  const QString key = kRememberedPasswordPrefix + userIDTF_->textField()->text();
  auto& secrets = UserLoginModel::secrets();
  const QString password = pwTF_->textField()->text();
  if (remButton_->isSelected() && !password.isEmpty()) {
    secrets.setString(key, password);
  } else if (!remButton_->isSelected() && !secrets.string(key).isEmpty()) {
    secrets.remove(key);
  }
  platform::UserDefaults::standard().synchronize();
}

void LoginViewController::saveLatestUserSSID() {
  const QString name = userIDTF_->textField()->text();
  // An empty field leaves the last stored name in place.
  if (name.isEmpty()) return;
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(kLatestUserKey, name);
  defaults.synchronize();
}

void LoginViewController::getLatestUserSSID() {
  ui::TextField* name = userIDTF_->textField();
  name->setText(platform::UserDefaults::standard().string(kLatestUserKey));
  // The keys may be in the field already: the name filled in is typed over, not appended to.
  if (name->hasFocus()) name->selectAll();
  // Has to follow the change of name, since `getUserInfo` reads the name from the field.
  getUserInfo();
}

QString LoginViewController::typedUsername() const { return userIDTF_->textField()->text(); }

QString LoginViewController::typedPassword() const { return pwTF_->textField()->text(); }

void LoginViewController::showTips(const QString& text) { AppMessages::showMsg(text); }

// Builds the cover and the indicator at first use. The indicator is a child of the cover, so
// showing or hiding the cover does the same to it.
ui::ActivityIndicatorView* LoginViewController::indicatorView() {
  if (!indicatorView_) {
    indicatorCover_ = new QWidget(this);  // takes the touches while the indicator runs
    indicatorCover_->setGeometry(rect());
    indicatorCover_->hide();
    indicatorView_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::Gray,
                                                   indicatorCover_);
    indicatorView_->resize(indicatorView_->sizeHint() * 2);
    indicatorView_->move((width() - indicatorView_->width()) / 2,
                         (height() - indicatorView_->height()) / 2);
  }
  return indicatorView_;
}

void LoginViewController::startIndicator() {
  // This call must come first: it creates `indicatorCover_`, which the next lines use. Raising
  // then puts the cover above the form's widgets.
  indicatorView()->startAnimating();
  indicatorCover_->raise();
  indicatorCover_->show();
}

void LoginViewController::stopIndicator() {
  // Goes through the getter, so a stop without an earlier start still finds a cover to hide.
  indicatorView()->stopAnimating();
  indicatorCover_->hide();
  // A refused sign-in is typed again from the password.
  if (pwTF_->textField()->isVisible()) pwTF_->textField()->setFocus(Qt::OtherFocusReason);
}

// Empties the field but does not touch the secret store.
void LoginViewController::passwordRefused() {
  ui::TextField* field = pwTF_->textField();
  field->clear();
  if (field->isVisible()) field->setFocus(Qt::OtherFocusReason);
}

void LoginViewController::pushDeviceList() {
  ScreenFactory make;
  {
    std::lock_guard lock(factoryMutex);
    // The factory is copied under the lock and run after it is released, so a slow factory does
    // not block the setter, and one that calls the setter does not deadlock. Until a factory has
    // been set the copy is empty and no screen is pushed.
    make = deviceListFactory();
  }
  ui::NavigationController* nav = navigationController();
  if (make && nav) nav->pushViewController(make(), true);
}

void LoginViewController::dismissSignIn() { dismissViewController(true); }

bool LoginViewController::textFieldShouldBeginEditing(ui::TextField*) { return true; }

void LoginViewController::textFieldDidBeginEditing(ui::TextField* field) {
  tmpTextField_ = field;
  QWidget* row = field == userIDTF_->textField() ? userRow_ : passwordRow_;
  // Takes the row's geometry, not the field's: the field's position is relative to its row, while
  // the keyboard calculation needs one relative to the screen.
  tempRect_ = row->geometry();
}

void LoginViewController::textFieldDidEndEditing(ui::TextField* field) {
  if (field == userIDTF_->textField()) {
    // Only another name brings its own remembered password: leaving the field with the same
    // name (Tab, a click) keeps what was typed.
    if (userIDTF_->textField()->text() != filledFor_) getUserInfo();
    saveLatestUserSSID();
  } else if (field == pwTF_->textField()) {
    saveUserInfo();
  }
}

// Filters just the password field. Deletions have an empty replacement and pass; a refused change
// leaves the field as it was and shows a message.
bool LoginViewController::shouldChangeCharactersInRange(ui::TextField* field, int, int,
                                                        const QString& replacement) {
  if (field != pwTF_->textField() || replacement.isEmpty()) return true;
  if (TextVerification::isWordCharacter(replacement)) return true;
  AppMessages::showMsg(platform::Strings::get("RegisterViewLanguage20"));
  return false;
}

bool LoginViewController::textFieldShouldReturn(ui::TextField* field) {
  // Enter moves from the name to the password, and from the password signs in.
  if (field == userIDTF_->textField()) {
    pwTF_->textField()->becomeFirstResponder();
    return true;
  }
  field->resignFirstResponder();
  if (field == pwTF_->textField()) clickLoginButton();
  return true;
}

void LoginViewController::didClickOtherLoginButtonWithTag(int64_t tag) {
  flows_->didClickOtherLoginButtonWithTag(tag);
}

}  // namespace account
