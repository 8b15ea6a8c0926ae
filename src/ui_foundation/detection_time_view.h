#pragma once

#include <QWidget>
#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/label.h"
#include "platform/weak_delegate.h"

class DetectionTimeViewDelegate {
 public:
  virtual ~DetectionTimeViewDelegate() = default;
  // A time confirmed on the wheel, as the minute of the day, for the time button with the tag
  // `type` (1 the end, 2 the start).
  virtual void responeSetTime(qint64 /*minuteOfDay*/, qint64 /*type*/) {}
};

// A settings row for a daily time window: a title at the left and two time buttons at the
// right, the start (tag 2) left of the end (tag 1) with a dash between them. A time button
// opens a wheel on a panel across the middle of the screen; confirming titles that button with
// the time ("HH:mm") and reports it. While the wheel is open nothing else can be touched.
class DetectionTimeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kEndTag = 1;
  static constexpr int kStartTag = 2;

  DetectionTimeView();
  ~DetectionTimeView() override;

  void setDelegate(std::weak_ptr<DetectionTimeViewDelegate> delegate) { delegate_.set(delegate); }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Button* viewWithTag(int tag) const;

  void clickButton(int tag);
  void clickCancelButton();
  void clickOkButton();
  // Titles the start and end buttons "H:m" from minutes of the day, unpadded ("8:5").
  void delayDetectionTimeWithStartTime(qint64 startTime, qint64 endTime);

  // The full-screen layer that carries the wheel's panel; in the key window while open.
  QWidget* backView();
  QWidget* panel() const { return panel_; }
  ui::DatePicker* datePicker() const { return datePicker_; }
  ui::Button* okButton() const { return okButton_; }
  ui::Button* cancelButton() const { return cancelButton_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();
  void closeWheel();

  platform::WeakDelegate<DetectionTimeViewDelegate> delegate_;
  qint64 buttonSelect_ = 0;
  ui::Label* titleLabel_ = nullptr;
  ui::Button* timeButtons_[2] = {nullptr, nullptr};  // tags 1 and 2
  QWidget* dash_ = nullptr;
  QWidget* backView_ = nullptr;
  QWidget* panel_ = nullptr;
  ui::Button* cancelButton_ = nullptr;
  ui::Button* okButton_ = nullptr;
  ui::DatePicker* datePicker_ = nullptr;
};
