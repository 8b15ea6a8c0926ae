#pragma once

#include "platform/ui/retry_status_view.h"

namespace ui {
class Label;
}  // namespace ui

namespace events {

// What the event list says in place of rows, or above them: that the account has no events, or
// that a load failed, why, with a button to try again. Over rows that stay it is a strip; in an
// empty list its text stands alone.
class EventListStatusView : public ui::RetryStatusView {
  Q_OBJECT

 public:
  enum class State { Empty, Failed };

  explicit EventListStatusView(QWidget* parent = nullptr);

  void showEmpty();
  // `banner`: a strip over rows that stay.
  void showFailure(const QString& reason, bool banner);
  State state() const { return state_; }
  bool isBanner() const { return banner_; }

  ui::Label* messageLabel() const { return message_; }

  int heightForWidth(int width) const override;

 protected:
  void layoutViews(int width) override;

 private:
  ui::Label* message_ = nullptr;
  State state_ = State::Empty;
  bool banner_ = false;
};

}  // namespace events
