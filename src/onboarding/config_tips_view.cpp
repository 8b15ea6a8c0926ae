/*
 * Shows a message card over a dimmed key window and fades it in and out. showWithTips adds the
 * view to the window as an overlay, and hide takes it off again once the fade has ended. showing_
 * holds the wanted state, not what is visible: it turns false at the start of the fade, so a new
 * message can take over a card that is still fading.
 */
#include "onboarding/config_tips_view.h"

#include <QMouseEvent>

#include "platform/ui/animation.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace onboarding {

namespace {
constexpr int kAnimationMs = 300;
}  // namespace

ConfigTipsView::ConfigTipsView() {
  // Qt holds back the resize event of a hidden widget until it is shown, so setting the geometry
  // here does not run layoutCard before the child views exist.
  ui::Window* key = ui::Window::keyWindow();
  setGeometry(QRect(QPoint(),
                    key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight)));
  dimmingView_ = new QWidget(this);
  dimmingView_->setAutoFillBackground(true);
  QPalette palette = dimmingView_->palette();
  // An alpha of 102 out of 255 darkens the window by 40 percent.
  palette.setColor(QPalette::Window, QColor(0, 0, 0, 102));
  dimmingView_->setPalette(palette);
  // This layer and the card let mouse events through to the overlay itself, so one handler sees a
  // tap wherever it lands.
  dimmingView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  tipsBackView_ = new ui::View(this);
  tipsBackView_->setBackgroundColor(Qt::white);
  tipsBackView_->setBorder(2, Qt::gray);
  tipsBackView_->setCornerRadius(10);
  tipsBackView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLabel_ = new ui::Label(tipsBackView_);
  titleLabel_->setFont(ui::Style::systemFont(22));
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignHCenter);
  tipsLabel_ = new ui::Label(tipsBackView_);
  tipsLabel_->setFont(ui::Style::systemFont(17));
  tipsLabel_->setTextColor(Qt::black);
  tipsLabel_->setAlignment(Qt::AlignHCenter);
  tipsLabel_->setNumberOfLines(0);
  layoutCard();
  QWidget::hide();
}

// Takes the card off the window if it is destroyed while shown or still fading.
ConfigTipsView::~ConfigTipsView() {
  if (ui::Window* key = ui::Window::keyWindow(); key && key->hasOverlay(this))
    key->removeOverlay(this);
}

void ConfigTipsView::showWithTips(const QString& tips) {
  // Repeating the message already shown does not start the animation again.
  if (showing_ && tipsLabel_->text() == tips) return;
  if (ui::Window* key = ui::Window::keyWindow()) {
    // The window may have changed size since the last message, so the overlay is fitted to it each
    // time.
    setGeometry(QRect(QPoint(), key->size()));
    if (!key->hasOverlay(this)) key->addOverlay(this);
  }
  showing_ = true;
  tipsLabel_->setText(tips);
  layoutCard();
  show();
  raise();
  // The overlay's alpha is carried by its two layers: a look animation of the overlay itself
  // would paint one snapshot and hide the card's own scale.
  ui::animateLook(dimmingView_, {0, 1}, {1, 1}, kAnimationMs);
  ui::animateLook(tipsBackView_, {0, 0.5}, {1, 1}, kAnimationMs);
}

void ConfigTipsView::showWithTitle(const QString& title, const QString& tips) {
  titleLabel_->setText(title);
  showWithTips(tips);
}

void ConfigTipsView::hide() {
  if (!showing_) return;
  showing_ = false;
  ui::animateLook(dimmingView_, {1, 1}, {0, 1}, kAnimationMs);
  ui::animateLook(tipsBackView_, {1, 1}, {0, 0}, kAnimationMs, [this](bool finished) {
    // Not finished: shown again meanwhile, or the card is going away.
    if (!finished || showing_) return;
    // The overlay and its texts stay until the fade is over; clearing them earlier would empty the
    // card while it is still visible.
    QWidget::hide();
    if (ui::Window* key = ui::Window::keyWindow(); key && key->hasOverlay(this))
      key->removeOverlay(this);
    titleLabel_->setText({});
    tipsLabel_->setText({});
  });
}

void ConfigTipsView::clickTap() { hide(); }

void ConfigTipsView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  clickTap();
}

void ConfigTipsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCard();
}

// In a 375 by 667 window the card is 224 by 134 at (75, 266), with labels 179 wide. With a title,
// the title takes 26 from y 4 and the message starts at 30; without one, the message starts at 2
// and gets the remaining 132.
void ConfigTipsView::layoutCard() {
  dimmingView_->setGeometry(rect());
  const int w = std::min(224, width());
  const int h = qRound(w * 0.6);
  tipsBackView_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
  const int labelW = qRound(w * 0.8);
  const int titleH = titleLabel_->text().isEmpty() ? 0 : 22 + 4;
  titleLabel_->setGeometry((w - labelW) / 2, 4, labelW, titleH);
  const int tipsTop = titleH > 0 ? 4 + titleH : 2;
  tipsLabel_->setGeometry((w - labelW) / 2, tipsTop, labelW, h - tipsTop);
}

}  // namespace onboarding
