/*
 * Grows a strip from the bottom edge of the scroll view as `overscrolledBottom` reports the pull,
 * and on `didEndDragging` starts loading if the last distance reached the threshold. `place` does
 * the geometry for both states, and while loading the strip keeps its full height until
 * `endRefreshing` hides it.
 */
#include "platform/ui/refresh_footer.h"

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/scroll_view.h"

namespace ui {

RefreshFooter::RefreshFooter(ScrollView* scrollView)
    : QWidget(scrollView),
      scrollView_(scrollView),
      spinner_(new ActivityIndicatorView(ActivityIndicatorView::IndicatorStyle::Gray, this)) {
  spinner_->setHidesWhenStopped(false);
  hide();
  connect(scrollView, &ScrollView::overscrolledBottom, this, &RefreshFooter::pulled);
  connect(scrollView, &ScrollView::didEndDragging, this, &RefreshFooter::released);
}

void RefreshFooter::place(int visibleHeight) {
  if (!scrollView_) return;
  setGeometry(0, scrollView_->height() - visibleHeight, scrollView_->width(), visibleHeight);
  const int d = spinner_->diameter();
  // Centred for the full strip height, so a smaller strip cuts the spinner off from below: with a
  // spinner of 20, a pull of 20 shows its top 5 points.
  spinner_->setGeometry((width() - d) / 2, (kThreshold - d) / 2, d, d);
}

void RefreshFooter::pulled(qreal distance) {
  pull_ = distance;
  if (refreshing_) return;
  setVisible(distance > 0);
  place(int(distance));
  spinner_->setPhase(int(std::min<qreal>(1, distance / kThreshold) * 11));
  raise();
}

void RefreshFooter::released() {
  if (refreshing_ || pull_ < kThreshold) return;
  // The state is set before the signal goes out, so a slot may call `endRefreshing` at once.
  beginRefreshing();
  emit valueChanged();
}

void RefreshFooter::beginRefreshing() {
  if (refreshing_ || !scrollView_) return;
  refreshing_ = true;
  place(kThreshold);
  show();
  raise();
  spinner_->startAnimating();
}

void RefreshFooter::endRefreshing() {
  if (!refreshing_) return;
  refreshing_ = false;
  spinner_->stopAnimating();
  hide();
}

}  // namespace ui
