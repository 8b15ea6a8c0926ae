/*
 * Switches one message label and the inherited retry button between two looks: a text alone, or a
 * failure with its reason and the button. Both show methods store the state, restyle and lay out
 * again, because the button and the text's length change the height the view needs. The
 * stylesheets write "--" for "::", as Qt asks for a type in a namespace, and name the class so
 * that the label inside does not take the background.
 */
#include "event_list_status_view.h"

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace events {
namespace {

constexpr int kGap = 10;

}  // namespace

EventListStatusView::EventListStatusView(QWidget* parent)
    : RetryStatusView(platform::Strings::get("EventListRetry"), ui::Style::accent(), parent) {
  message_ = new ui::Label(this);
  message_->setNumberOfLines(0);
  message_->setAlignment(Qt::AlignHCenter);
  showEmpty();
}

void EventListStatusView::showEmpty() {
  state_ = State::Empty;
  banner_ = false;
  // Pulls pass through the text to the list below it.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setStyleSheet("events--EventListStatusView { background-color: transparent; }");
  message_->setTextColor(ui::Style::textSecondary());
  message_->setText(platform::Strings::get("EventListEmpty"));
  retryButton()->hide();
  layoutViews(width());
}

void EventListStatusView::showFailure(const QString& reason, bool banner) {
  state_ = State::Failed;
  banner_ = banner;
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setStyleSheet(banner ? "events--EventListStatusView { background-color: rgb(255, 243, 224); }"
                       : "events--EventListStatusView { background-color: transparent; }");
  message_->setTextColor(QColor(170, 40, 20));
  message_->setText(platform::Strings::get("EventListLoadFailed") + "\n" + reason);
  retryButton()->show();
  layoutViews(width());
}

int EventListStatusView::heightForWidth(int width) const {
  int h = kMargin + message_->heightForWidth(width - 2 * kMargin) + kMargin;
  // isHidden rather than isVisible: the button counts once it is meant to show, even while the
  // view itself is off screen.
  if (!retryButton()->isHidden()) h += kButtonHeight + kGap;
  return h;
}

void EventListStatusView::layoutViews(int width) {
  const int inner = width - 2 * kMargin;
  message_->setGeometry(kMargin, kMargin, inner, message_->heightForWidth(inner));
  // bottom() is the label's last pixel row, so + 1 starts the gap below it and the total agrees
  // with heightForWidth.
  retryButton()->setGeometry((width - kButtonWidth) / 2, message_->geometry().bottom() + 1 + kGap,
                             kButtonWidth, kButtonHeight);
}

}  // namespace events
