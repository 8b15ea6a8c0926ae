#pragma once

#include <QString>
#include <QTime>
#include <QWidget>
#include <memory>

namespace ui {
class Button;
class DatePicker;
}  // namespace ui

namespace settings {

class DataPickerViewDelegate {
 public:
  virtual ~DataPickerViewDelegate() = default;
  virtual void clickCancelButtonWithTag(int /*tag*/) {}
  virtual void clickConfirmButtonWithTime(qint64 /*minutes*/, const QString& /*timeStr*/,
                                          int /*tag*/) {}
};

// A time-of-day wheel with cancel and confirm; its host places, shows and hides it.
class DataPickerView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCancelTag = 50;
  static constexpr int kConfirmTag = 51;

  explicit DataPickerView(QWidget* parent = nullptr);

  void setDelegate(std::weak_ptr<DataPickerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setButtonTag(int tag) { buttonTag_ = tag; }
  int buttonTag() const { return buttonTag_; }
  ui::DatePicker* datePicker() const { return datePicker_; }
  // The time the wheels show: a time of day, never an instant, so a local time that a zone
  // change skips on some day is still one to pick.
  QTime time() const;
  void clickButton(int tag);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::weak_ptr<DataPickerViewDelegate> delegate_;
  int buttonTag_ = 0;
  ui::DatePicker* datePicker_;
  ui::Button* cancel_;
  ui::Button* confirm_;
};

}  // namespace settings
