/*
 * Runs the sign-up form: it builds and lays out the rows and buttons, keeps the typed values in
 * registerModel_, and sends the code and registration requests. Text reaches the model only when a
 * row's editing ends, so both request buttons end editing before the model is read. The form is
 * then checked, the request goes out under a busy cover, and the reply handler lifts the cover
 * before it decides what to show. A sent code starts the countdown, which leaving the screen
 * cancels. The screen must be owned by a shared_ptr, because loading it and sending requests call
 * shared_from_this().
 */
#include "account/register_view_controller.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include "account/app_messages.h"
#include "account/cloud_reply.h"
#include "account/text_verification.h"
#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace account {
namespace {

constexpr int kLogoSide = 80;
constexpr int kLogoTop = 20;
// Three rows at a 50-point pitch that start 10 below the logo, then 8 more: 168. With the logo's
// bottom at 100, the code row starts at 268.
constexpr int kCodeRowTop = 10 + 50 * 3 + 8;  // below the logo
constexpr int kCodeButtonMinWidth = 140;
constexpr int kCodeButtonHeight = 38;
constexpr int kTermsHeight = 30;
constexpr int kKeyboardGap = 5;

const QColor kButtonColor(18, 150, 219);
const QColor kButtonPressed(92, 104, 128);
const QColor kButtonDisabled(160, 210, 237);

// The button starts disabled. The code button is enabled by textFieldDidChange once the account
// text is valid, the register button by the terms box.
ui::Button* solidButton(QWidget* parent, const QString& title, const QFont& font) {
  auto* button = new ui::Button(parent);
  button->setTitle(title);
  button->setTitleColor(Qt::white);
  button->setTitleColor(Qt::white, ui::Button::Highlighted);
  button->setTitleColor(Qt::white, ui::Button::Disabled);
  button->setBackgroundColor(kButtonColor);
  button->setBackgroundColor(kButtonPressed, ui::Button::Highlighted);
  button->setBackgroundColor(kButtonDisabled, ui::Button::Disabled);
  button->setTitleFont(font);
  button->setEnabled(false);
  return button;
}

// Makes an empty text a null one, so a row that was cleared leaves the model's field null.
// isEmpty() is true of both, so the form checks see no difference.
QString orNull(const QString& text) { return text.isEmpty() ? QString() : text; }

}  // namespace

RegisterViewController::RegisterViewController() : countdown_(std::make_shared<CodeCountdown>()) {}

// The countdown is shared and may outlive the screen, so the run started with this pointer is
// cancelled with the same pointer.
RegisterViewController::~RegisterViewController() { countdown_->cancel(this); }

// Maps tags 50 to 53 onto rows_[0] to rows_[3]. A tag outside that range gives null, and so does a
// valid one until buildRows has filled the array.
RegisterTFView* RegisterViewController::row(int64_t tag) const {
  if (tag < kAccountRow || tag > kCodeRow) return nullptr;
  return rows_[tag - kAccountRow];
}

void RegisterViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  setTitle(platform::Strings::get("RegisterViewLanguage1"));

  // Leaving through this button also ends the countdown.
  auto* back = new ui::Button;
  back->resize(44, 44);
  back->setImage(ui::Image::named(QStringLiteral("back_btn_w")));
  connect(back, &ui::Button::clicked, this, [this] { clickBackButton(); });
  navigationItem()->setLeftBarButtonItem(back);
  setBackButton(back);

  headImageView_ = new ui::ImageView(ui::Image::named(QStringLiteral("loginLogo")), this);
  headImageView_->setCornerRadius(8);

  // Created before the rows because later siblings are stacked higher: the code row's field then
  // lies over this outline and gets the clicks.
  codeRowFrame_ = new ui::View(this);
  codeRowFrame_->setBorder(0.3, Qt::gray);
  codeRowFrame_->setCornerRadius(5);
  buildRows();

  capthcaButton_ = solidButton(this, platform::Strings::get("RegisterViewLanguage29"),
                               ui::Style::boldSystemFont(15));
  connect(capthcaButton_, &ui::Button::clicked, this, [this] { sendCapthcaBtnClick(); });

  protocolView_ = new ProtocolView(this);
  protocolView_->setDelegate(std::static_pointer_cast<RegisterViewController>(shared_from_this()));

  registerButton_ = solidButton(this, platform::Strings::get("RegisterViewLanguage6"),
                                ui::Style::boldSystemFont(17));
  connect(registerButton_, &ui::Button::clicked, this, [this] { clickRegisterButton(); });
  ui::KeyboardNavigation::setKeyRole(*registerButton_, ui::KeyboardNavigation::KeyRole::Default);

  // Dims the form and takes its touches while a request is out, as the app's busy mask does.
  indicatorCover_ = new ui::View(this);
  indicatorCover_->setBackgroundColor(ui::Style::dimming());
  indicatorCover_->hide();
  indicatorView_ = new ui::ActivityIndicatorView(
      ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, indicatorCover_);
  indicatorView_->resize(indicatorView_->sizeHint());

  observeKeyboard();
  // Comes last because layoutViews uses every widget made above without a null check.
  layoutViews();
}

void RegisterViewController::buildRows() {
  struct RowLook {
    const char* placeholder;
    bool secure;
  };
  // The order must follow RowTag, since the index gives both the tag and the place in rows_. The
  // code row has no placeholder.
  const RowLook looks[] = {{"RegisterViewLanguage30", false},
                           {"RegisterViewLanguage31", true},
                           {"RegisterViewLanguage32", true},
                           {nullptr, false}};
  for (int i = 0; i < 4; ++i) {
    auto* row = new RegisterTFView(this);
    row->setTag(kAccountRow + i);
    // An empty title of zero width leaves the whole row to the field.
    row->setTfName(QString());
    row->setTitleW(0);
    row->setDelegate(this);
    ui::TextField* field = row->textField();
    if (looks[i].placeholder)
      field->setPlaceholderText(platform::Strings::get(looks[i].placeholder));
    field->setSecureTextEntry(looks[i].secure);
    field->setFont(ui::Style::systemFont(17));
    // Hints only steer an input method. They do not filter what is typed or pasted, so the text
    // still has to be checked when editing ends.
    field->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    rows_[i] = row;
  }
  RegisterTFView* code = row(kCodeRow);
  code->textField()->setAlignment(Qt::AlignCenter);
  code->textField()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
  // The code row is outlined by codeRowFrame_ instead, so its bottom rule would be a second line.
  code->separatorLine()->hide();
}

void RegisterViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad has made the widgets that layoutViews uses.
  if (isViewLoaded()) layoutViews();
}

// Places everything from the top down, each part from the one above it. The three upper rows start
// at 110, 160 and 210, the code row at 268, the terms at 328 and the register button at 378.
void RegisterViewController::layoutViews() {
  constexpr int kSide = 20;
  constexpr int kRowHeight = 40;
  const int w = width();
  headImageView_->setGeometry((w - kLogoSide) / 2, kLogoTop, kLogoSide, kLogoSide);
  const int logoBottom = kLogoTop + kLogoSide;
  for (int i = 0; i < 3; ++i)
    rows_[i]->setGeometry(kSide, logoBottom + 10 + 50 * i, w - 2 * kSide, kRowHeight);

  const int codeTop = logoBottom + kCodeRowTop;
  // A longer translated title widens the button, and the code row gives up the space. At a width
  // of 360 with the minimum of 140, the button starts at 200 and the code row runs from 20 to 190.
  const int codeWidth = qMax(kCodeButtonMinWidth, capthcaButton_->sizeHint().width());
  capthcaButton_->setGeometry(w - kSide - codeWidth, codeTop + 2, codeWidth, kCodeButtonHeight);
  capthcaButton_->setCornerRadius(kCodeButtonHeight / 2.0);
  const QRect codeRow(kSide, codeTop, capthcaButton_->x() - 10 - kSide, kRowHeight);
  row(kCodeRow)->setGeometry(codeRow);
  codeRowFrame_->setGeometry(codeRow);

  // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge: 307 + 1
  // + 20 = 328.
  const int termsTop = codeRow.bottom() + 1 + 20;
  protocolView_->setGeometry(0, termsTop, w, kTermsHeight);
  registerButton_->setGeometry(kSide, termsTop + kTermsHeight + 20, w - 2 * kSide, kRowHeight);
  registerButton_->setCornerRadius(kRowHeight / 2.0);

  indicatorCover_->setGeometry(rect());
  indicatorView_->move((w - indicatorView_->width()) / 2,
                       (height() - indicatorView_->height()) / 2);
}

void RegisterViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (ui::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(false);
  if (ui::Window* window = hostWindow())
    window->setStatusBarStyle(ui::Window::StatusBarStyle::Light);
}

void RegisterViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // Covers every way off the screen, not just the back button. Cancelling a second time after
  // clickBackButton only sets the title again.
  cancleCountdownTiemr();
}

void RegisterViewController::clickBackButton() {
  cancleCountdownTiemr();
  if (ui::NavigationController* nav = navigationController()) nav->popViewController(true);
}

// Giving up focus is what leads to didEndEditing and so to an up-to-date model. The loop catches a
// row still being edited that textField_, the last one begun, does not point to.
void RegisterViewController::endEditing() {
  if (textField_) textField_->resignFirstResponder();
  for (RegisterTFView* r : rows_)
    if (r->textField()->isEditing()) r->textField()->resignFirstResponder();
}

void RegisterViewController::mousePressEvent(QMouseEvent* event) {
  endEditing();
  // Accepting the press keeps it from going on to the parent widget.
  event->accept();
}

void RegisterViewController::startIndicator() {
  indicatorCover_->raise();
  indicatorCover_->show();
  indicatorView_->startAnimating();
}

// Each reply handler calls this before its early returns; a path that skipped it would leave the
// form covered.
void RegisterViewController::stopIndicator() {
  if (indicatorView_->isAnimating()) indicatorView_->stopAnimating();
  indicatorCover_->hide();
}

void RegisterViewController::sendCapthcaBtnClick() {
  endEditing();
  startIndicator();
  // Completions run on the request client's thread, while codeReplied changes widgets, hence the
  // wrapper around the handler.
  sendCapthca(replyOnMain<RegisterViewController>(
      std::static_pointer_cast<RegisterViewController>(shared_from_this()),
      [](RegisterViewController& self, const CloudReply& reply) { self.codeReplied(reply); }));
}

// The kind and the name were stored together by didEndEditing, so they describe the same text.
void RegisterViewController::sendCapthca(HttpCompletionHandler completion) {
  RegistrationRequests::sendRegisterCode(registerModel_.accountType, registerModel_.username,
                                         std::move(completion));
}

void RegisterViewController::codeReplied(const CloudReply& reply) {
  stopIndicator();
  // A failed request is only logged. The countdown does not start, so the user can ask again at
  // once.
  if (reply.error) {
    DLOG("verification code request failed: %s", qPrintable(reply.error->text));
    return;
  }
  // A reply without a message compares unequal to "success" and is handled as a refusal.
  if (CloudStatusReply::message(reply.data) == QLatin1String("success")) {
    AppMessages::showMsg(platform::Strings::get("RegisterViewLanguage34"));
    startCountdownTimer();
    return;
  }
  AppMessages::showMsg(RegistrationRequests::refusalText(reply.data));
}

// The callback holds the screen weakly, so a running countdown does not keep a closed screen
// alive. The last argument is the pointer that cancel is later given.
void RegisterViewController::startCountdownTimer() {
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  countdown_->start(
      kCountdownSeconds,
      [weak](int remaining) {
        if (auto self = std::static_pointer_cast<RegisterViewController>(weak.lock()))
          self->showCountdown(remaining);
      },
      this);
}

void RegisterViewController::showCountdown(int remaining) {
  // Whether the button is enabled stays with the account rule; the countdown only keeps it
  // from taking touches.
  const bool counting = remaining > 0;
  // A press during the count falls through to the screen behind and just ends editing. At 60 the
  // title is "60s"; at 0 the touches and the normal title come back.
  capthcaButton_->setAttribute(Qt::WA_TransparentForMouseEvents, counting);
  capthcaButton_->setTitle(counting ? QStringLiteral("%1s").arg(remaining)
                                    : platform::Strings::get("RegisterViewLanguage29"));
}

void RegisterViewController::cancleCountdownTiemr() {
  countdown_->cancel(this);
  // The button is null if the view was never loaded. Showing 0 after the cancel undoes the look of
  // a count stopped halfway.
  if (capthcaButton_) showCountdown(0);
}

void RegisterViewController::clickRegisterButton() {
  endEditing();
  dealRegister();
}

void RegisterViewController::dealRegister() {
  // The repeated password is not part of the model, so it is read straight from its field.
  const QString confirm = row(kConfirmRow)->textField()->text();
  if (const auto error = RegistrationRequests::formError(registerModel_, confirm)) {
    AppMessages::showMsg(platform::Strings::get(*error));
    return;
  }
  // This also writes the phone or e-mail into registerModel_, so the model handed back after a
  // "success" carries it.
  registerAccount(RegistrationRequests::registerRequest(registerModel_, QLocale()));
}

void RegisterViewController::registerAccount(const RegisterRequest& request) {
  startIndicator();
  RegistrationRequests::registerAccount(
      request, replyOnMain<RegisterViewController>(
                   std::static_pointer_cast<RegisterViewController>(shared_from_this()),
                   [](RegisterViewController& self, const CloudReply& reply) {
                     self.registerReplied(reply);
                   }));
}

void RegisterViewController::registerReplied(const CloudReply& reply) {
  stopIndicator();
  if (reply.error) {
    DLOG("registration request failed: %s", qPrintable(reply.error->text));
    return;
  }
  if (CloudStatusReply::message(reply.data) != QLatin1String("success")) {
    AppMessages::showMsg(RegistrationRequests::refusalText(reply.data));
    return;
  }
  // The opener fills its fields once it is in front again, so that its own restoring on
  // appearing does not overwrite them.
  const RegisterSuccessBlock handBack = registerSuccessBlock_;
  // Both values are copied first because popping may release this screen; after the pop only
  // locals are used.
  const RegisterModel model = registerModel_;
  if (ui::NavigationController* nav = navigationController()) nav->popViewController(true);
  if (handBack) handBack(model);
}

// Type 1 carries the box's state. The register button follows that alone, and the fields are
// checked only when it is clicked.
void RegisterViewController::clickProtocolViewButtonWithType(int64_t type, bool state) {
  endEditing();
  if (type == 1) registerButton_->setEnabled(state);
}

// Clears the red of an earlier failed check and notes the row's frame, from which keyBoardWillShow
// works out how far to move.
void RegisterViewController::didBeginEditing(ui::TextField* field, int64_t tag) {
  textField_ = field;
  field->setTextColor(Qt::black);
  field->setClearButtonEnabled(true);
  if (RegisterTFView* r = row(tag)) editedRowFrame_ = r->geometry();
}

// Stores the row's text and marks it red if it fails its check. A bad value is stored all the
// same; formError is what stops it from being sent.
void RegisterViewController::didEndEditing(ui::TextField* field, int64_t tag) {
  field->setTextColor(Qt::black);
  field->setClearButtonEnabled(false);
  const QString text = field->text();
  if (text.isEmpty()) field->setFont(ui::Style::systemFont(17));
  switch (tag) {
    case kAccountRow:
      registerModel_.username = orNull(text);
      registerModel_.accountType = TextVerification::isAvailabeAccount(text);
      if (registerModel_.accountType == AccountKind::Neither) field->setTextColor(Qt::red);
      break;
    case kPasswordRow:
      registerModel_.password = orNull(text);
      if (!TextVerification::isAvailabePassword(text)) field->setTextColor(Qt::red);
      break;
    case kConfirmRow:
      // Compared with the password as last stored. formError compares the two again at submission,
      // which covers a password edited after this row.
      if (text != registerModel_.password) field->setTextColor(Qt::red);
      break;
    case kCodeRow:
      registerModel_.code = orNull(text);
      break;
    default:
      break;
  }
}

// The call has no tag, so the row is known by its field. The live text is judged because the model
// still holds the value from the last time editing ended.
bool RegisterViewController::textFieldDidChange(ui::TextField* field) {
  if (field == row(kAccountRow)->textField())
    capthcaButton_->setEnabled(TextVerification::isAvailabeAccount(field->text()) !=
                               AccountKind::Neither);
  return true;
}

void RegisterViewController::observeKeyboard() {
  // Desktop sessions rarely have an on-screen keyboard; when one shows, the edited row moves
  // above it.
  QInputMethod* input = QGuiApplication::inputMethod();
  // Passing this as the context object ends the connection when the screen is destroyed.
  connect(input, &QInputMethod::visibleChanged, this, [this, input] {
    if (input->isVisible()) {
      keyBoardWillShow(250, input->keyboardRectangle().toRect());
    } else {
      keyBoardWillHide(250);
    }
  });
}

void RegisterViewController::keyBoardWillShow(int durationMs, const QRect& endFrame) {
  // The resting frame is taken at the first showing only. Later calls may find the view already
  // shifted, and saving that would make the shifts add up.
  if (savedViewFrame_.height() == 0) savedViewFrame_ = geometry();
  // The saved frame is in the parent's coordinates and the keyboard's in the window's, so the top
  // is mapped before they are compared.
  const int savedTop = parentWidget()
                           ? parentWidget()->mapTo(window(), savedViewFrame_.topLeft()).y()
                           : savedViewFrame_.y();
  // How far the row's bottom, with the view at rest, reaches below the keyboard's top. A row at
  // 160, 40 high, in a view at 64 ends at 264; a keyboard at 220 gives 44. The view moves up 44 +
  // 5, and the row ends at 215.
  const int overlap = editedRowFrame_.y() + editedRowFrame_.height() + savedTop - endFrame.y();
  if (overlap > 0) {
    moveView(QRect(0, savedViewFrame_.y() - overlap - kKeyboardGap, width(), height()), durationMs);
  } else if (overlap < 0) {
    moveView(savedViewFrame_, durationMs);
  }
}

void RegisterViewController::keyBoardWillHide(int durationMs) {
  // No keyboard has shown yet, so there is no resting frame to go back to.
  if (savedViewFrame_.height() == 0) return;
  moveView(savedViewFrame_, durationMs);
}

// No start value is set, so the move begins at the current geometry, even halfway through an
// earlier one. The animation deletes itself when it stops.
void RegisterViewController::moveView(const QRect& frame, int durationMs) {
  auto* animation = new QPropertyAnimation(this, "geometry", this);
  animation->setDuration(durationMs);
  animation->setEndValue(frame);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace account
