#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/view.h"
#include "platform/weak_delegate.h"

class SelectTimeViewDelegate {
 public:
  virtual ~SelectTimeViewDelegate() = default;
  // The chosen time as "HH:mm" and as the minute of the day (hours × 60 + minutes).
  virtual void didSelectTimeWithString(const QString& /*time*/, qint64 /*minuteOfDay*/) {}
  virtual void cancelSelectTime() {}
};

// The one time picker of the process: a sheet that slides up over the lower half of the key
// window above a dimmed backdrop, with a 24-hour wheel, a cancel and a confirm button. Either
// answer, or a tap on the backdrop (a cancel), goes to the delegate and slides the sheet away.
// The wheel is never reset: it shows the time the sheet was made, then the last one turned to.
class SelectTimeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCancelTag = 30;
  static constexpr int kConfirmTag = 31;
  static constexpr int kAnimationMs = 300;

  // Made on first use; main thread only.
  static SelectTimeView& shareManager();

  void setDelegate(std::weak_ptr<SelectTimeViewDelegate> delegate) { delegate_.set(delegate); }
  std::shared_ptr<SelectTimeViewDelegate> delegate() const { return delegate_.lock(); }

  // Slides the sheet up; a show while it slides away wins. (These hide QWidget's on purpose.)
  void show();
  // Slides the sheet away; it leaves the window at the end.
  void hide();
  void clickTap();
  // The button with that tag was tapped; other tags do nothing.
  void clickButton(int tag);

  ui::View* backView() const { return backView_; }
  QWidget* pickerBackView() const { return pickerBackView_; }
  ui::DatePicker* datePicker() const { return datePicker_; }
  ui::Button* viewWithTag(int tag) const;
  // In the key window and not on its way out.
  bool isShown() const { return shown_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  SelectTimeView();
  void myInit();
  QRect panelFrame(bool up) const;

  platform::WeakDelegate<SelectTimeViewDelegate> delegate_;
  ui::View* backView_ = nullptr;
  QWidget* pickerBackView_ = nullptr;
  ui::DatePicker* datePicker_ = nullptr;
  ui::Button* buttons_[2] = {nullptr, nullptr};
  bool shown_ = false;
  int generation_ = 0;  // counts shows, so an older slide-away cannot undo a newer show
};
