/*
 * Styles the retry button and passes its click on as `retryClicked`, while subclasses place the
 * button and their own texts in `layoutViews`, which runs with the current width on each resize.
 */
#include "platform/ui/retry_status_view.h"

#include "platform/ui/button.h"

namespace ui {

RetryStatusView::RetryStatusView(const QString& retryTitle, const QColor& retryColor,
                                 QWidget* parent)
    : QWidget(parent), retry_(new Button(this)) {
  // A plain `QWidget` subclass needs this to paint a background set by a style sheet.
  setAttribute(Qt::WA_StyledBackground);
  retry_->setTitle(retryTitle);
  retry_->setTitleColor(Qt::white);
  retry_->setBackgroundColor(retryColor);
  retry_->setCornerRadius(6);
  connect(retry_, &QAbstractButton::clicked, this, &RetryStatusView::retryClicked);
}

void RetryStatusView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews(width());
}

}  // namespace ui
