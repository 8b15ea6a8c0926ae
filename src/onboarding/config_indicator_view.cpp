/*
 * Shows a spinner with a text above it as a panel that starts hidden. startAnimating shows the
 * panel over its siblings and spins, stopAnimating undoes both, and each may be called again
 * without harm to a running or stopped spinner.
 */
#include "onboarding/config_indicator_view.h"

namespace onboarding {

ConfigIndicatorView::ConfigIndicatorView() {
  indicatorView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, this);
  indicatorView_->setColor(Qt::black);
  tipsLabel_ = new ui::Label(this);
  tipsLabel_->setTextColor(Qt::gray);
  tipsLabel_->setAlignment(Qt::AlignLeft);
  tipsLabel_->setNumberOfLines(0);
  tipsLabel_->setLineSpacing(10);
  QWidget::hide();
}

void ConfigIndicatorView::setTips(const QString& tips) {
  tips_ = tips;
  tipsLabel_->setText(tips);
  // The text decides the label's height, but new text sends no resize event, so the layout is run
  // by hand. The handler ignores its argument, which is why null will do.
  resizeEvent(nullptr);
}

void ConfigIndicatorView::setBackgroundColor(const QColor& color) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, color);
  setPalette(palette);
}

void ConfigIndicatorView::startAnimating() {
  show();
  raise();
  if (!indicatorView_->isAnimating()) indicatorView_->startAnimating();
}

void ConfigIndicatorView::stopAnimating() {
  QWidget::hide();
  if (indicatorView_->isAnimating()) indicatorView_->stopAnimating();
}

bool ConfigIndicatorView::isAnimating() const { return indicatorView_->isAnimating(); }

// The text's bottom edge is fixed, so longer text grows upwards. In a 400 by 600 panel the spinner
// starts at (175, 300) and the text, 320 wide, ends at y 250.
void ConfigIndicatorView::resizeEvent(QResizeEvent*) {
  const int cx = width() / 2;
  const int cy = height() / 2;
  indicatorView_->setGeometry(cx - 25, cy + 25 - 25, 50, 50);
  const int w = qRound(width() * 0.8);
  const int h = tipsLabel_->sizeThatFits(QSize(w, 0)).height();
  tipsLabel_->setGeometry(cx - w / 2, cy - 50 - h, w, h);
}

}  // namespace onboarding
