/*
 * Builds the alert once, hidden, and uses it again for each message: a show measures the text,
 * sizes and centres the card, adds the view to the key window and grows the card in. The timer and
 * a tap outside the card both end in `hide`, which runs the completion, fades the card and then
 * takes the view off its window. `generation_` ties a fade to the show it belongs to. The caller's
 * views have to be set before the show, because the card's height is worked out only there.
 */
#include "ui_foundation/my_alert_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <utility>

#include "platform/ui/animation.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace {

constexpr int kAnimationMs = 200;
constexpr int kTopMargin = 20;
constexpr int kSideMargin = 30;
constexpr int kButtonRowHeight = 50;
constexpr int kPadding = 40;  // above and below the message together

}  // namespace

// The clear full-screen area around the card: a tap there hides the alert.
class MyAlertView::TapArea : public QWidget {
 public:
  TapArea(MyAlertView* alert) : QWidget(alert), alert_(alert) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    // Qt sends the release to the widget that took the press, so a press begun here counts even
    // when it ends over the card, but not when it ends outside this area.
    if (rect().contains(event->position().toPoint())) alert_->clickTap();
  }

 private:
  MyAlertView* alert_;
};

// The card swallows taps so they do not reach the area behind it.
namespace {
class Card : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};
}  // namespace

MyAlertView::MyAlertView() { myInit(); }

void MyAlertView::myInit() {
  hiddenInterval_ = 2.0;
  ui::Window* key = ui::Window::keyWindow();
  const QSize screen = key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight);
  // Qt holds back the resize event of a widget not yet shown, so `resizeEvent` does not run before
  // the parts it uses exist.
  setGeometry(QRect(QPoint(0, 0), screen));
  backView_ = new TapArea(this);
  backView_->setGeometry(rect());
  // A screen 320 wide gives 256 and one 375 wide gives 272. A later resize moves the card but
  // keeps this width.
  tipsViewWidth_ = screen.width() <= 320 ? 0.8 * screen.width() : 272;

  // Made after the tap area, so it lies above it and gets the taps on the card.
  tipsBackView_ = new Card(this);
  tipsMaskView_ = new ui::View(tipsBackView_);
  QColor face(236, 236, 236);
  face.setAlphaF(0.9);
  tipsMaskView_->setBackgroundColor(face);
  tipsMaskView_->setCornerRadius(15);
  tipsLabel_ = new ui::Label(tipsBackView_);
  tipsLabel_->setTextColor(Qt::black);
  tipsLabel_->setFont(ui::Style::systemFont(17));
  tipsLabel_->setAlignment(Qt::AlignLeft);
  tipsLabel_->setNumberOfLines(0);
  // The interval is 0 here because `armHideTimer` sets the real one before each start.
  hideTimer_ = new ui::RunLoopTimer(
      0, false, ui::RunLoopTimer::Mode::Common, [this] { updateHideTimer(hideTimer_); }, this);
  cardHeight_ = 135;
  layoutCard();
  // The alert's own `hide` would start a fade, so the plain one is named.
  QWidget::hide();
}

void MyAlertView::layoutCard() {
  const int w = int(tipsViewWidth_);
  const int h = int(cardHeight_);
  tipsBackView_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  tipsMaskView_->setGeometry(0, 0, w, h);
  const int labelWidth = w - 2 * kSideMargin;
  tipsLabel_->setGeometry(kSideMargin, kTopMargin, labelWidth,
                          tipsLabel_->sizeThatFits(QSize(labelWidth, 0)).height());
  // Two views share the card, 136 each of 272. A single one gets the full width, whichever side it
  // was set for.
  const int buttonWidth = buttons_.size() == 2 ? w / 2 : w;
  // Both sides are QPointers: a view that was deleted elsewhere reads as null and is passed over.
  if (leftCustomView_)
    leftCustomView_->setGeometry(0, h - kButtonRowHeight, buttonWidth, kButtonRowHeight);
  if (rightCustomView_) {
    rightCustomView_->setGeometry(w - buttonWidth, h - kButtonRowHeight, buttonWidth,
                                  kButtonRowHeight);
  }
}

void MyAlertView::resizeEvent(QResizeEvent*) {
  backView_->setGeometry(rect());
  layoutCard();
}

void MyAlertView::paintEvent(QPaintEvent*) {
  // A soft shadow around the card lifts it off screens of its own grey.
  if (!tipsBackView_->isVisible()) return;
  const QRectF card = tipsBackView_->geometry();
  QPainterPath outside;
  outside.addRect(rect());
  QPainterPath face;
  face.addRoundedRect(card, 15, 15);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The default face is slightly see-through, so the shadow is cut out under it. The radius of 15
  // has to match that of `tipsMaskView_`, or a gap or dark rim shows at the corners.
  painter.setClipPath(outside.subtracted(face));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 6));
  // The faint rings overlap: a point next to the card lies in nearly all ten, one further out in
  // fewer, so the shade thins outwards.
  for (int grow = 1; grow <= 10; ++grow) {
    const QRectF ring = card.translated(0, 3).adjusted(-grow, -grow, grow, grow);
    painter.drawRoundedRect(ring, 15 + grow, 15 + grow);
  }
}

void MyAlertView::showWithTips(const QString& tips) { showWithTips(tips, std::function<void()>()); }

void MyAlertView::showWithTips(const QString& tips, std::function<void()> completion) {
  // An empty completion leaves an earlier one waiting, so a message that replaces another without
  // its own still runs the first one's at the hide.
  if (completion) completion_ = std::move(completion);
  tipsLabel_->setText(tips);
  // Measured at the width `layoutCard` gives the label, 272 - 60 = 212. A message 42 tall makes a
  // card of 82, or 132 with views.
  const qreal h =
      tipsLabel_->sizeThatFits(QSize(int(tipsViewWidth_) - 2 * kSideMargin, 0)).height();
  cardHeight_ = kPadding + h + (buttons_.isEmpty() ? 0 : kButtonRowHeight);
  layoutCard();
  showing_ = true;
  ++generation_;
  ui::Window* key = ui::Window::keyWindow();
  if (key) key->addOverlay(this);
  // A show always wins over a fade still running from an earlier hide. The card is hidden while
  // it grows in: the keys come to its buttons once it is there.
  ui::animateLook(tipsBackView_, {0, 1.5}, {1, 1}, kAnimationMs,
                  [this, key = QPointer<ui::Window>(key)](bool finished) {
                    if (finished && key && key->hasOverlay(this)) key->takeKeys(this);
                  });
  emit tipsShown(tips);
}

void MyAlertView::showWithTips(const QString& tips, double hiddenInterval,
                               std::function<void()> completion) {
  showWithTips(tips, std::move(completion));
  if (hiddenInterval > 0) armHideTimer(hiddenInterval);
}

// An int as the second argument is ambiguous between this overload and the one in seconds: pass
// `true` or `2.0`, not `2`.
void MyAlertView::showWithTips(const QString& tips, bool autoHidden,
                               std::function<void()> completion) {
  showWithTips(tips, std::move(completion));
  if (autoHidden) armHideTimer(hiddenInterval_);
}

void MyAlertView::armHideTimer(double seconds) {
  // The timer is reused, not replaced: this may run inside its own firing.
  hideTimer_->invalidate();
  hideTimer_->setInterval(int(seconds * 1000));
  hideTimer_->start();
}

void MyAlertView::hide() {
  hideTimer_->invalidate();
  // Read before the completion runs, since a show from inside it raises `generation_` and the
  // check below must notice.
  const int shown = generation_;
  // The completion runs once, as the fade starts; a show from inside it wins over this hide.
  if (auto completion = std::exchange(completion_, nullptr)) completion();
  if (shown != generation_) return;
  ui::animateLook(tipsBackView_, {1, 1}, {0, 1}, kAnimationMs, [this, shown](bool finished) {
    // A show during the fade has raised the number, so the view must stay on its window.
    if (!finished || shown != generation_) return;
    if (auto* window = qobject_cast<ui::Window*>(parentWidget())) {
      window->removeOverlay(this);
    } else {
      QWidget::hide();
    }
    showing_ = false;
    if (deleteOnceHidden_) deleteLater();
  });
}

void MyAlertView::deleteOnceHidden() {
  deleteOnceHidden_ = true;
  // A fade still running counts as showing, so the delete then waits for its end.
  if (!showing_) deleteLater();
}

void MyAlertView::updateHideTimer(ui::RunLoopTimer* timer) {
  // Stopped first: the hide's completion may show the alert again and start it anew.
  if (timer) timer->invalidate();
  hide();
}

void MyAlertView::clickTap() { hide(); }

void MyAlertView::setLeftCustomView(QWidget* view) {
  leftCustomView_ = view;
  addCustomView(view);
}

void MyAlertView::setRightCustomView(QWidget* view) {
  rightCustomView_ = view;
  addCustomView(view);
}

void MyAlertView::addCustomView(QWidget* view) {
  if (!view) return;
  // The card owns the view from here on. Changing the parent hides a widget in Qt, hence the
  // `show` below.
  view->setParent(tipsBackView_);
  view->setAutoFillBackground(false);
  view->show();
  buttons_.append(view);
  layoutCard();
}

void MyAlertView::setTipsViewColor(const QColor& color) {
  tipsViewColor_ = color;
  tipsMaskView_->setBackgroundColor(color);
}

void MyAlertView::setContentTextColor(const QColor& color) {
  contentTextColor_ = color;
  tipsLabel_->setTextColor(color);
}

void MyAlertView::setContentFont(const QFont& font) {
  contentFont_ = font;
  tipsLabel_->setFont(font);
}

// Any number other than 1 or 2 aligns left, while `contentAlignment` still returns it as given.
void MyAlertView::setContentAlignment(qint64 alignment) {
  contentAlignment_ = alignment;
  tipsLabel_->setAlignment(alignment == 1   ? Qt::AlignHCenter
                           : alignment == 2 ? Qt::AlignRight
                                            : Qt::AlignLeft);
}
