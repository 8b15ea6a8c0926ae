/*
 * Shows a short text in a rounded box near the foot of the key window and takes it away after a
 * delay or on a tap. Showing lays out the box, adds the view as an overlay and starts the timer;
 * the timer and the tap both end in hide(), which runs the completion, fades out and then leaves
 * the window. isShow_ spans all of this, up to the end of the fade, and turns away further
 * requests. When the device is turned, the box is laid out for swapped sides and painted rotated,
 * as a picture.
 */
#include "ui_foundation/tips_alert_view.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/dlog.h"
#include "platform/ui/animation.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace {

constexpr int kHideAfterMs = 1500;
constexpr int kAnimationMs = 300;
constexpr qreal kVerticalPadding = 20.0 / 3;
constexpr qreal kHorizontalPadding = 30;
constexpr qreal kBottomGap = 60;  // from the label's foot to the screen's foot

QSize screenSize() {
  ui::Window* key = ui::Window::keyWindow();
  return key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight);
}

}  // namespace

TipsAlertView::TipsAlertView() { myInit(); }

TipsAlertView::~TipsAlertView() { DLOG("TipsAlertView销毁了"); }

void TipsAlertView::myInit() {
  const QSize screen = screenSize();
  screenWidth_ = screen.width();
  screenHeight_ = screen.height();
  setGeometry(QRect(QPoint(0, 0), screen));

  tipsBackView_ = new QWidget(this);
  tipsBackView_->setGeometry(rect());
  // Lets taps on the box fall through to this view, whose mouse handlers dismiss the tip.
  tipsBackView_->setAttribute(Qt::WA_TransparentForMouseEvents);

  // The label rides in the box so the two pop in as one.
  backView_ = new ui::View(tipsBackView_);
  backView_->setBackgroundColor(ui::Style::tipBackground());
  tipsLabel_ = new ui::Label(QStringLiteral("Tips"), backView_);
  tipsLabel_->setTextColor(Qt::white);
  tipsLabel_->setAlignment(Qt::AlignHCenter);
  tipsLabel_->setFont(ui::Style::systemFont(16));
  tipsLabel_->setNumberOfLines(3);
  tipsLabel_->setAdjustsFontSizeToFitWidth(true);

  hideTimer_ = new ui::RunLoopTimer(
      kHideAfterMs, false, ui::RunLoopTimer::Mode::Default, [this] { updateHideTimer(hideTimer_); },
      this);
  isShow_ = false;
  QWidget::hide();
}

// Centres the text at no more than 0.6 of the width and wraps the box around it. In an area of 375
// × 667, a text of 100 × 20 sits at (137.5, 587); padding makes the box 160 × 33.3, which widens
// to whole points as 161 × 34 and gets a corner radius of 17.
void TipsAlertView::layoutBox() {
  const QSizeF area = tipsBackView_->size();
  const qreal maxWidth = 0.6 * area.width();
  QSize text = tipsLabel_->sizeThatFits(QSize(int(maxWidth), 0));
  text.setWidth(std::min<int>(text.width(), int(maxWidth)));
  const QRectF label((area.width() - text.width()) / 2, area.height() - kBottomGap - text.height(),
                     text.width(), text.height());
  const QRectF box =
      label.adjusted(-kHorizontalPadding, -kVerticalPadding, kHorizontalPadding, kVerticalPadding);
  backView_->setGeometry(box.toAlignedRect());
  // The label is a child of the box, so its place is given relative to the box's corner.
  tipsLabel_->setGeometry(QRectF(label.topLeft() - box.topLeft(), label.size()).toRect());
  backView_->setCornerRadius(backView_->height() / 2.0);
}

void TipsAlertView::showTipsWithContent(const QString& content, std::function<void()> completion) {
  if (completion) completion_ = std::move(completion);
  showTipsWithContent(content);
}

bool TipsAlertView::showTipsThen(const QString& content, std::function<void()> followUp) {
  ui::Window* key = ui::Window::keyWindow();
  // The same conditions under which showTipsWithContent() would return without showing. Testing
  // them first lets `followUp` run at once when there is no tip to wait for; otherwise it is kept
  // until the tip hides.
  if (!key || isShow_ || qobject_cast<TipsAlertView*>(key->topmostSubview())) {
    if (followUp) followUp();
    return false;
  }
  completion_ = std::move(followUp);
  showTipsWithContent(content);
  return true;
}

void TipsAlertView::showTipsWithContent(const QString& content) {
  ui::Window* key = ui::Window::keyWindow();
  if (!key || qobject_cast<TipsAlertView*>(key->topmostSubview())) return;
  if (isShow_) return;
  isShow_ = true;
  tipsLabel_->setText(content);
  layoutBox();
  key->addOverlay(this);
  // When turned, the box's parent is hidden and paintEvent() draws the picture, so there is no
  // visible box to animate.
  if (rotation_ == 0) {
    ui::animateLook(backView_, {1, 1.5}, {1, 1}, kAnimationMs);
  }
  hideTimer_->invalidate();
  hideTimer_->start();
}

void TipsAlertView::hide() {
  // Runs before the fade starts. isShow_ is still true then, so a completion that asks this same
  // view for another tip is turned away.
  if (completion_) completion_();
  hideTimer_->invalidate();
  ui::animateLook(this, {1, 1}, {0, 1}, kAnimationMs, [this](bool finished) {
    // An interrupted fade changes nothing here, so the view stays in the window and still counts
    // as shown.
    if (!finished) return;
    QWidget::hide();
    isShow_ = false;
    completion_ = nullptr;
    if (ui::Window* window = qobject_cast<ui::Window*>(parentWidget())) {
      window->removeOverlay(this);
    } else {
      setParent(nullptr);
    }
    // Deferred, because this callback is still running on the object.
    if (testAttribute(Qt::WA_DeleteOnClose)) deleteLater();
  });
}

void TipsAlertView::updateHideTimer(ui::RunLoopTimer* timer) {
  if (timer) timer->invalidate();
  hide();
}

void TipsAlertView::clickTap() { hide(); }

// Accepting the press keeps it from the widgets beneath; the release then dismisses the tip.
void TipsAlertView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TipsAlertView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (isShow_) clickTap();
}

// Handles orientations 1, 3 and 4 and leaves the layout untouched for others. For the two turned
// ones the sides swap, so a window of 375 × 667 lays out its box in 667 × 375.
void TipsAlertView::updateDeviceOrientation(qint64 orientation) {
  const QSize screen = screenSize();
  const qreal w = screen.width();
  const qreal h = screen.height();
  switch (orientation) {
    case 1:
      screenWidth_ = w;
      screenHeight_ = h;
      rotation_ = 0;
      break;
    case 3:
      screenWidth_ = h;
      screenHeight_ = w;
      rotation_ = 90;
      break;
    case 4:
      screenWidth_ = h;
      screenHeight_ = w;
      rotation_ = -90;
      break;
    default:
      return;
  }
  setGeometry(0, 0, int(w), int(h));
  tipsBackView_->setGeometry(0, 0, int(screenWidth_), int(screenHeight_));
  // Turned content is painted from a picture of the box: widgets cannot rotate.
  tipsBackView_->setVisible(rotation_ == 0);
  layoutBox();
  update();
}

void TipsAlertView::resizeEvent(QResizeEvent*) {
  // While turned, the box's area keeps its swapped sides, which rect() would overwrite.
  if (rotation_ == 0) tipsBackView_->setGeometry(rect());
  layoutBox();
}

void TipsAlertView::paintEvent(QPaintEvent*) {
  if (rotation_ == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Moves the origin to the middle and turns there, so that the picture, drawn from minus half its
  // own size, stays centred: 667 × 375 turned by 90 degrees covers 375 × 667 exactly.
  painter.translate(width() / 2.0, height() / 2.0);
  painter.rotate(rotation_);
  const QPixmap content = tipsBackView_->grab();
  painter.drawPixmap(QPointF(-screenWidth_ / 2, -screenHeight_ / 2), content);
}
