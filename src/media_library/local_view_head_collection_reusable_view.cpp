/*
 * Builds a section header from a single label and refits that label to the header at each resize.
 */
#include "local_view_head_collection_reusable_view.h"

#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace media_library {

LocalViewHeadCollectionReusableView::LocalViewHeadCollectionReusableView()
    : ui::CollectionReusableView(getString()), titleLabel_(new ui::Label(this)) {
  titleLabel_->setFont(ui::Style::systemFont(15));
  titleLabel_->setTextColor(ui::Style::textSecondary());
}

void LocalViewHeadCollectionReusableView::resizeEvent(QResizeEvent* event) {
  ui::CollectionReusableView::resizeEvent(event);
  // Leaves 20 points free on either side: a header 375 wide gives a label 335 wide.
  titleLabel_->setGeometry(20, 0, width() - 40, height());
}

}  // namespace media_library
