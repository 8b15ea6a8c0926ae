/*
 * Follows the overscroll of a scroll view and turns a long enough pull into one call of the
 * action. During the drag pulled() shows the header and sets armed_; on release that flag decides
 * whether beginRefreshing() runs. From then on refreshing_ makes further pulls and starts do
 * nothing, until the owner calls endRefreshing().
 */
#include "refresh_header.h"

#include <QEvent>

#include "platform/strings.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace devices {

RefreshHeader::RefreshHeader(ui::ScrollView* scrollView, std::function<void()> action)
    : QWidget(scrollView), scrollView_(scrollView), action_(std::move(action)) {
  spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::Gray, this);
  label_ = new ui::Label(platform::Strings::get("DeviceViewRefreshing"), this);
  label_->setTextColor(QColor(120, 120, 120));
  label_->setAlignment(Qt::AlignLeft);
  hide();
  connect(scrollView_, &ui::ScrollView::overscrolled, this,
          [this](qreal distance) { pulled(distance); });
  connect(scrollView_, &ui::ScrollView::didEndDragging, this, [this] { released(); });
  scrollView_->installEventFilter(this);
}

bool RefreshHeader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollView_ && event->type() == QEvent::Resize && !isHidden()) place();
  return QWidget::eventFilter(watched, event);
}

void RefreshHeader::place() {
  setGeometry(0, 0, scrollView_->width(), kHeight);
  const QSize text = label_->sizeThatFits({0, 0});
  const int d = spinner_->diameter();
  // Centres spinner, gap and text as one row: at width 300 with a spinner of 20 and text of 80, x
  // is (300 - 20 - 8 - 80) / 2 = 96 and the label starts at 124.
  const int x = (width() - d - 8 - text.width()) / 2;
  spinner_->setGeometry(x, (kHeight - d) / 2, d, d);
  label_->setGeometry(x + d + 8, (kHeight - text.height()) / 2, text.width(), text.height());
  raise();
}

void RefreshHeader::pulled(qreal distance) {
  if (refreshing_) return;
  armed_ = distance >= kHeight;
  if (distance > 0) {
    place();
    // A pull of 27 gives phase 27 * 12 / 54 = 6; at 54 the result is 12 and is held to 11.
    spinner_->setPhase(std::clamp(static_cast<int>(distance * 12 / kHeight), 0, 11));
    label_->setVisible(armed_);
    show();
  } else {
    hide();
  }
}

void RefreshHeader::released() {
  if (armed_ && !refreshing_) beginRefreshing();
  armed_ = false;
}

void RefreshHeader::beginRefreshing() {
  if (refreshing_) return;
  refreshing_ = true;
  place();
  label_->show();
  show();
  spinner_->startAnimating();
  scrollView_->setContentInsetTop(kHeight);
  // Comes last, so an action that calls endRefreshing() at once finds the state it has to undo.
  if (action_) action_();
}

void RefreshHeader::endRefreshing() {
  if (!refreshing_) return;
  refreshing_ = false;
  spinner_->stopAnimating();
  scrollView_->setContentInsetTop(0);
  hide();
}

}  // namespace devices
