/*
 * Follows the scroll view's pull through two signals: `overscrolled` sizes the strip at the top to
 * the distance pulled, and `didEndDragging` starts a refresh when the last distance reached the
 * threshold. While refreshing, a top inset on the content keeps room for the strip, and further
 * pulls are only recorded. This lasts until `endRefreshing`, which hides the strip and sets the
 * inset back to 0.
 */
#include "platform/ui/refresh_control.h"

#include <QEvent>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/style.h"

namespace ui {

RefreshControl::RefreshControl(ScrollView* scrollView)
    : QWidget(scrollView),
      scrollView_(scrollView),
      spinner_(new ActivityIndicatorView(ActivityIndicatorView::IndicatorStyle::Gray, this)),
      title_(new Label(this)) {
  title_->setFont(Style::systemFont(12));
  title_->setTextColor(Style::textSecondary());
  title_->setAlignment(Qt::AlignHCenter);
  spinner_->setHidesWhenStopped(false);
  hide();
  connect(scrollView, &ScrollView::overscrolled, this, &RefreshControl::pulled);
  connect(scrollView, &ScrollView::didEndDragging, this, &RefreshControl::released);
  scrollView->installEventFilter(this);
}

bool RefreshControl::eventFilter(QObject* watched, QEvent* event) {
  // A child widget does not follow its parent's size by itself. The height is kept, since it comes
  // from the pull or the refresh.
  if (watched == scrollView_ && event->type() == QEvent::Resize)
    resize(scrollView_->width(), height());
  return false;
}

void RefreshControl::setTitle(const QString& title) {
  title_->setText(title);
  // New text brings no resize event, so the layout is run by hand; the handler does not read its
  // argument.
  resizeEvent(nullptr);
}

void RefreshControl::pulled(qreal distance) {
  pull_ = distance;
  if (refreshing_) return;
  setVisible(distance > 0);
  setGeometry(0, 0, scrollView_->width(), int(distance));
  // The spinner fills in step by step as the pull nears the threshold.
  spinner_->setPhase(int(std::min<qreal>(1, distance / kThreshold) * 11));
  lower();
}

void RefreshControl::released() {
  if (refreshing_ || pull_ < kThreshold) return;
  beginRefreshing();
  emit valueChanged();
}

void RefreshControl::beginRefreshing() {
  if (refreshing_ || !scrollView_) return;
  refreshing_ = true;
  scrollView_->setContentInsetTop(kThreshold);
  setGeometry(0, 0, scrollView_->width(), kThreshold);
  show();
  raise();
  spinner_->startAnimating();
}

void RefreshControl::endRefreshing() {
  if (!refreshing_) return;
  refreshing_ = false;
  spinner_->stopAnimating();
  hide();
  if (scrollView_) scrollView_->setContentInsetTop(0);
}

void RefreshControl::resizeEvent(QResizeEvent*) {
  const int d = spinner_->diameter();
  const bool titled = !title_->text().isEmpty();
  // The 18 is the title's height of 14 plus a gap of 4. At height 60 with a spinner of 20, the
  // spinner starts at 11 and the title at 35.
  const int top = (height() - d - (titled ? 18 : 0)) / 2;
  spinner_->setGeometry((width() - d) / 2, top, d, d);
  title_->setGeometry(0, top + d + 4, width(), 14);
  title_->setVisible(titled);
}

}  // namespace ui
