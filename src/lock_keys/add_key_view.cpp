/*
 * Shows a popup whose card has two faces, a form for choosing an authority and an addition type,
 * or a plain text. Either show method resets the choices and sets the card's height factor, then
 * both share one animated entrance that lays the card out again. Clicks update the stored choices,
 * and the right button copies the password text before telling the delegate, so the delegate can
 * read everything from the popup during its call. Hiding fades the popup first and only then takes
 * it off its window. The keyboard is observed from showing until hiding starts.
 */
#include "lock_keys/add_key_view.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPainter>

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/label.h"
#include "platform/ui/run_loop_timer.h"
#include "platform/ui/screen.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace lock_keys {
namespace {

const QColor kGrey(188, 188, 188);
const QColor kChosen(16, 126, 212);
const QColor kLightGrey(211, 211, 211);
constexpr int kButtonHeight = 60;
constexpr int kGap = 20;

QString t(const char* key) { return platform::Strings::get(key); }

ui::Label* label(QWidget* parent, const QString& text, Qt::Alignment align = Qt::AlignHCenter) {
  auto* l = new ui::Label(text, parent);
  l->setTextColor(Qt::black);
  l->setAlignment(align);
  return l;
}

// Clicks reach the alert layer only while it shows; any of them hides it.
class AlertLayer : public QWidget {
 public:
  AlertLayer(QWidget* parent, std::function<void()> tap) : QWidget(parent), tap_(std::move(tap)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    DLOG("clickTap");
    tap_();
  }

 private:
  std::function<void()> tap_;
};

}  // namespace

AddKeyView::AddKeyView() {
  const QSize screen = ui::Screen::size();
  // Screens up to 375 wide get four fifths of their width, so 320 gives 256 and 375 gives 300, the
  // width that wider screens keep.
  tipsWidth_ = screen.width() > 375 ? 300 : 0.8 * screen.width();
  resize(screen);

  // The card's grey shows through the gaps that layoutPanel leaves between the white children;
  // those gaps are the lines above and between the two buttons.
  tipsBackView_ = new ui::View(this);
  tipsBackView_->setBackgroundColor(kGrey);
  tipsBackView_->setBorder(2, kGrey);
  tipsBackView_->setCornerRadius(10);

  contentPanel_ = new QWidget(tipsBackView_);
  contentPanel_->setAutoFillBackground(true);
  QPalette white = contentPanel_->palette();
  white.setColor(QPalette::Window, Qt::white);
  contentPanel_->setPalette(white);

  auto makeBottom = [this](void (AddKeyView::*action)()) {
    auto* b = new ui::Button(tipsBackView_);
    b->setBackgroundColor(Qt::white);
    // The accent, as every working button of the app: grey titles read as switched off.
    b->setTitleColor(ui::Style::accent());
    b->setTitleColor(ui::Style::accentPressed(), ui::Button::Highlighted);
    b->setTitleFont(ui::Style::systemFont(17));
    connect(b, &ui::Button::clicked, this, action);
    return b;
  };
  leftBtn_ = makeBottom(&AddKeyView::clickLeftButton);
  rightBtn_ = makeBottom(&AddKeyView::clickRightButton);
  // The left button declines, the right one answers.
  ui::KeyboardNavigation::setKeyRole(*leftBtn_, ui::KeyboardNavigation::KeyRole::Cancel);
  ui::KeyboardNavigation::setKeyRole(*rightBtn_, ui::KeyboardNavigation::KeyRole::Default);

  tipsLabel_ = label(tipsBackView_, {});
  tipsLabel_->setBackgroundColor(Qt::white);
  tipsLabel_->setNumberOfLines(0);
  tipsLabel_->setFont(ui::Style::systemFont(16));

  buildForm();

  // Created after the card and therefore stacked above it. As it covers the whole popup, the
  // card's buttons get no clicks while an alert shows.
  alertBackView_ = new AlertLayer(this, [this] { hideAlertViewTips(); });
  alertBackView_->hide();
  aletView_ = new ui::View(alertBackView_);
  aletView_->setBackgroundColor(kGrey);
  aletView_->setCornerRadius(5);
  alertViewLabel_ = label(alertBackView_, {});
  alertViewLabel_->setNumberOfLines(0);
  alertViewLabel_->setFont(ui::Style::systemFont(15));
  tipsTimer_ = new ui::RunLoopTimer(
      kAlertMs, false, ui::RunLoopTimer::Mode::Common,
      [this] {
        tipsTimer_->invalidate();
        hideAlertViewTips();
      },
      this);
  // Qt holds back the resize event of a widget that is still hidden, so the first layout is asked
  // for here. It touches all the children and has to come after the last one is created.
  layoutPanel();
}

// Cuts the connection before QWidget's destructor deletes the children, because the keyboard
// handler reads their positions.
AddKeyView::~AddKeyView() { observeKeyboard(false); }

void AddKeyView::buildForm() {
  addKeyView_ = new QWidget(tipsBackView_);
  for (int i = 0; i < 3; ++i) {
    auto* b = new ui::Button(addKeyView_);
    b->setBackgroundImage(ui::Image::named("keySelected_no"));
    b->setBackgroundImage(ui::Image::named("keySelected"), ui::Button::Selected);
    // The index is captured by value, so each button keeps its own tag from 10 to 12; userButton
    // turns a tag back into an index with the same offset.
    connect(b, &ui::Button::clicked, this, [this, i] { clickUserButton(10 + i); });
    userButtons_[i] = b;
    userCaptions_[i] = label(addKeyView_, t(i == 0   ? "KeyManagerViewLanguage17"
                                            : i == 1 ? "KeyManagerViewLanguage18"
                                                     : "KeyManagerViewLanguage19"));
    userCaptions_[i]->setAdjustsFontSizeToFitWidth(true);
  }
  for (int i = 0; i < 2; ++i) {
    auto* b = new ui::Button(addKeyView_);
    b->setCornerRadius(15);
    connect(b, &ui::Button::clicked, this, [this, i] { clickTypeButton(20 + i); });
    typeButtons_[i] = b;
    typeCaptions_[i] =
        label(addKeyView_, t(i == 0 ? "KeyManagerViewLanguage20" : "KeyManagerViewLanguage21"));
    typeCaptions_[i]->setFont(ui::Style::systemFont(15));
    typeCaptions_[i]->setAdjustsFontSizeToFitWidth(true);
  }
  addKeyTipsLabel_ = label(addKeyView_, t("KeyManagerViewLanguage22"));
  addKeyTipsLabel_->setTextColor(kGrey);
  addKeyTipsLabel_->setNumberOfLines(0);
  pwdTF_ = new ui::TextField(addKeyView_);
  pwdTF_->setAlignment(Qt::AlignCenter);
  pwdTF_->setPlaceholderText(t("KeyManagerViewLanguage23"));
  pwdTF_->setInputMethodHints(Qt::ImhDigitsOnly);
  pwdTF_->setTextColor(Qt::black);
  // The border colour bc is 188, so this is the same grey as kGrey; a change to one needs the
  // other changed too.
  pwdTF_->setStyleSheet("QLineEdit { background: transparent; border: 1px solid #bcbcbc; }");
  // TextFieldDelegate is a private base, so this conversion works only inside the class.
  pwdTF_->setDelegate(this);
  paintTypeButtons();
}

void AddKeyView::setLeftBtnTitle(const QString& title) { leftBtn_->setTitle(title); }

void AddKeyView::setRightBtnTile(const QString& title) { rightBtn_->setTitle(title); }

ui::Button* AddKeyView::userButton(int tag) const {
  return tag >= 10 && tag <= 12 ? userButtons_[tag - 10] : nullptr;
}

ui::Button* AddKeyView::typeButton(int tag) const {
  return tag == 20 || tag == 21 ? typeButtons_[tag - 20] : nullptr;
}

void AddKeyView::resizeEvent(QResizeEvent*) { layoutPanel(); }

void AddKeyView::layoutPanel() {
  const int w = qRound(tipsWidth_);
  // At width 300 the factor 1.15 gives a card 345 high with 283 left for the content, and 0.5
  // gives 150 with 88.
  const int h = qRound(tipsWidth_ * panelHeightFactor_);
  ui::finishAnimations(tipsBackView_);
  tipsBackView_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  const int buttonsTop = h - kButtonHeight;
  leftBtn_->setGeometry(0, buttonsTop, w / 2 - 1, kButtonHeight);
  // The width is taken as the remainder so that an odd card width is filled to its edge: 301 gives
  // 149 on the left, a gap of 2 and 150 here.
  rightBtn_->setGeometry(w / 2 + 1, buttonsTop, w - w / 2 - 1, kButtonHeight);
  contentPanel_->setGeometry(0, 0, w, buttonsTop - 2);
  tipsLabel_->setGeometry(kGap, 0, w - 2 * kGap, buttonsTop - 2);
  // The form needs its height before layoutForm runs, which reads it to find the room left under
  // the captions.
  addKeyView_->setGeometry(0, 0, w, buttonsTop - 2);
  layoutForm();
  alertBackView_->setGeometry(rect());
}

void AddKeyView::layoutForm() {
  const qreal w = tipsWidth_;
  const qreal b = (w - kGap * 4) / 3;
  const QSizeF image = ui::Image::named("keySelected_no").size();
  // Keeps the picture's proportions at the computed width; a picture without a width gives a
  // square button instead of a division by zero.
  const qreal bh = image.width() > 0 ? b * image.height() / image.width() : b;
  for (int i = 0; i < 3; ++i) {
    const qreal x = kGap + i * (b + kGap);
    userButtons_[i]->setGeometry(QRectF(x, kGap, b, bh).toRect());
    userCaptions_[i]->setGeometry(QRectF(x, kGap + bh, b, 20).toRect());
  }
  const qreal captionsTop = kGap + bh;
  const qreal typeTop = captionsTop + 40;
  // The type buttons stand under the first and third authority buttons. At width 300, b is 73.3
  // and the centres are 56.7 and 243.3.
  const qreal centres[2] = {kGap + b / 2, w - (kGap + b / 2)};
  for (int i = 0; i < 2; ++i) {
    typeButtons_[i]->setGeometry(QRectF(centres[i] - 15, typeTop, 30, 30).toRect());
    // As wide as the room beside the panel's edge allows, centred under the button.
    const qreal captionWidth = 2 * (kGap + b / 2);
    typeCaptions_[i]->setGeometry(
        QRectF(centres[i] - captionWidth / 2, typeTop + 40, captionWidth, 20).toRect());
  }
  const qreal tipsTop = typeTop + 60;
  // The text face lays out this form too, although it is hidden there. Its 88 units of height are
  // then less than tipsTop, which is at least 120, so the difference is held at zero.
  const qreal tipsHeight = std::max<qreal>(0, addKeyView_->height() - tipsTop);
  addKeyTipsLabel_->setGeometry(QRectF(kGap, tipsTop, w - 2 * kGap, tipsHeight).toRect());
  pwdTF_->setGeometry(QRectF(kGap, tipsTop + tipsHeight / 2 - 15, w - 2 * kGap, 30).toRect());
}

void AddKeyView::paintTypeButtons() {
  for (int i = 0; i < 2; ++i) {
    // additionType_ counts from 1 and the buttons from 0; with 0, meaning no choice, both are
    // drawn as unchosen outlines.
    const bool chosen = additionType_ == i + 1;
    typeButtons_[i]->setBackgroundColor(chosen ? kChosen : QColor(Qt::transparent));
    typeButtons_[i]->setBorder(chosen ? 0 : 1, kLightGrey);
  }
}

void AddKeyView::showAddKeyView() {
  for (int i = 0; i < 3; ++i) userButtons_[i]->setSelected(i == 0);
  auth_ = 1;
  additionType_ = 1;
  paintTypeButtons();
  addKeyTipsLabel_->show();
  pwdTF_->hide();
  pwdTF_->setText({});
  addKeyView_->show();
  tipsLabel_->hide();
  panelHeightFactor_ = 1.15;
  showAnimated();
}

void AddKeyView::showTipsViewWithTips(const QString& tips) {
  DLOG("tips %s", qPrintable(tips));
  addKeyView_->hide();
  // With additionType_ at 0 the right button skips the password length check, so this face can be
  // answered without a password.
  auth_ = 0;
  additionType_ = 0;
  tipsLabel_->setText(tips);
  tipsLabel_->show();
  // The right button copies this field in either face; clearing it keeps an earlier password from
  // reaching pwdString_.
  pwdTF_->setText({});
  panelHeightFactor_ = 0.5;
  showAnimated();
}

void AddKeyView::showAnimated() {
  // The completion of hide clears showing_ and detaches the popup, so it has to be over before the
  // lines below set up the new showing.
  ui::finishAnimations(this);  // a hide still fading ends first
  showing_ = true;
  ui::Window* key = ui::Window::keyWindow();
  if (key) {
    key->addOverlay(this);
    setGeometry(0, 0, key->width(), key->height());
  }
  // Needed even when the window size is unchanged and no resize event comes, because the height
  // factor may differ from the last showing.
  layoutPanel();
  raise();
  show();
  backAlpha_ = 0.1;
  update();
  // The card is hidden while it grows in: the keys come to its buttons once it is there.
  ui::animateLook(tipsBackView_, {0, 1.5}, {1, 1}, kAnimationMs,
                  [this, key = QPointer<ui::Window>(key)](bool finished) {
                    // During the growth the window may be destroyed, which the QPointer notices,
                    // or the popup may leave it; in both cases the keys stay where they are.
                    if (finished && key && key->hasOverlay(this)) key->takeKeys(this);
                  });
  observeKeyboard(true);
}

// Starts the fade and returns at once; isShowing stays true until the fade has run to its end.
void AddKeyView::hide() {
  observeKeyboard(false);
  ui::animateLook(this, {1, 1}, {0, 1}, kAnimationMs, [this](bool finished) {
    if (!finished) return;
    // The class's own hide conceals the base method, so without the qualifier this would start
    // another fade.
    QWidget::hide();
    showing_ = false;
    // Undoes the upward shift that keyBoardWillShow may have left, since the keyboard is no longer
    // observed by now.
    move(0, 0);
    if (auto* window = qobject_cast<ui::Window*>(parentWidget())) {
      window->removeOverlay(this);
    } else {
      setParent(nullptr);
    }
  });
}

void AddKeyView::showAlertViewTipsWithString(const QString& text) {
  // Restarts the countdown, so an alert that replaces another one gets its own full kAlertMs.
  tipsTimer_->invalidate();
  tipsTimer_->start();
  alertViewLabel_->setText(text);
  // The background adds 20 on each side of the label, so the widest alert is exactly as wide as
  // the card: 260 plus 40 is 300.
  const int most = qRound(tipsWidth_) - 40;
  const QSize fits = alertViewLabel_->sizeThatFits(QSize(most, 0));
  const QSize size(std::min(most, fits.width()), fits.height());
  const QRect labelRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  alertViewLabel_->setGeometry(labelRect);
  aletView_->setGeometry(labelRect.adjusted(-20, -10, 20, 10));
  alertBackView_->setGeometry(rect());
  alertBackView_->raise();
  alertBackView_->show();
  alertShowing_ = true;
  ui::animateLook(alertBackView_, {0, 1.5}, {1, 1}, kAnimationMs);
}

void AddKeyView::hideAlertViewTips() {
  tipsTimer_->invalidate();
  // Cleared before the fade, so isAlertShowing is already false while the layer is still visible.
  alertShowing_ = false;
  ui::animateLook(alertBackView_, {1, 1}, {0, 1}, kAnimationMs, [this](bool finished) {
    if (finished) alertBackView_->hide();
  });
}

void AddKeyView::endEditing() {
  if (pwdTF_->isEditing()) pwdTF_->resignFirstResponder();
}

void AddKeyView::clickLeftButton() {
  DLOG("clickLeftButton");
  // The locked pointer keeps the delegate alive for the length of the call. pwdString_ is not
  // refreshed here and still holds what the last right click stored.
  if (auto delegate = delegate_.lock()) delegate->didClickLeftButtonWithView(this);
  endEditing();
  hide();
}

void AddKeyView::clickRightButton() {
  DLOG("clickRightButton");
  endEditing();
  pwdString_ = pwdTF_->text();
  // Checked after the copy but before the delegate is told: with five digits the alert appears,
  // the popup stays open and the owner hears nothing. Choosing tag 20 hides the field without
  // clearing it, so pwdString_ may hold text while additionType_ is 1.
  if (additionType_ == 2 && pwdString_.size() < kPasswordLength) {
    showAlertViewTipsWithString(t("KeyManagerViewLanguage25"));
    return;
  }
  if (auto delegate = delegate_.lock()) delegate->didClickRightButtonWithView(this);
  hide();
}

void AddKeyView::clickUserButton(int tag) {
  DLOG("clickUserButton button.tag %d", tag);
  if (tag < 10 || tag > 12) return;
  for (int i = 0; i < 3; ++i) userButtons_[i]->setSelected(10 + i == tag);
  // Maps tags 10, 11 and 12 to authorities 1, 2 and 3.
  auth_ = tag - 9;
}

void AddKeyView::clickTypeButton(int tag) {
  DLOG("clickTypeButton button.tag %d", tag);
  if (tag == 20) {
    additionType_ = 1;
    addKeyTipsLabel_->show();
    pwdTF_->hide();
    endEditing();
  } else if (tag == 21) {
    additionType_ = 2;
    addKeyTipsLabel_->hide();
    pwdTF_->show();
  }
  paintTypeButtons();
}

bool AddKeyView::shouldChangeCharactersInRange(ui::TextField* field, int, int length,
                                               const QString& replacement) {
  // The number pad's stand-in: digits only, at most six; deleting always works, and a paste
  // that would break either rule is refused whole.
  const bool digits = std::all_of(replacement.begin(), replacement.end(),
                                  [](QChar c) { return c >= u'0' && c <= u'9'; });
  // Counts the length after the edit: with six digits, replacing two by three gives 6 - 2 + 3 = 7
  // and is refused. An empty replacement passes the digit test, which is why deleting works.
  return digits && field->text().size() - length + replacement.size() <= kPasswordLength;
}

bool AddKeyView::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

void AddKeyView::mousePressEvent(QMouseEvent* event) {
  // Outside the controls: the keyboard goes, the popup stays.
  endEditing();
  event->accept();
}

void AddKeyView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * backAlpha_)));
}

void AddKeyView::observeKeyboard(bool observe) {
  // Dropping the old connection first means that repeated calls never leave two handlers; for an
  // empty connection this does nothing.
  disconnect(keyboard_);
  if (!observe) return;
  QInputMethod* input = QGuiApplication::inputMethod();
  // The signal carries neither a duration nor a frame, so the handler passes a fixed 250 ms and
  // asks the input method for its rectangle.
  keyboard_ = connect(input, &QInputMethod::visibleChanged, this, [this, input] {
    if (input->isVisible()) {
      keyBoardWillShow(250, input->keyboardRectangle().toRect());
    } else {
      keyBoardWillHide(250);
    }
  });
}

void AddKeyView::keyBoardWillShow(int durationMs, const QRect& endFrame) {
  // Summed in the popup's own coordinates, without the popup's y, so a shift already made does not
  // change the result.
  const int fieldBottom = tipsBackView_->y() + addKeyView_->y() + pwdTF_->y() + pwdTF_->height();
  const int room = endFrame.y() - fieldBottom;
  if (room > 0) return;
  // Lifts the popup until the field ends 10 above the keyboard: a field bottom of 500 and a
  // keyboard top of 480 give room -20 and y -30, which puts the bottom at 470.
  ui::animateFrame(this, QRect(0, room - 10, width(), height()), durationMs);
}

void AddKeyView::keyBoardWillHide(int durationMs) {
  ui::animateFrame(this, QRect(0, 0, width(), height()), durationMs);
}

}  // namespace lock_keys
