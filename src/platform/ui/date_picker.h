#pragma once

#include <QDateTime>
#include <QWidget>

namespace ui {

class PickerWheel;

// The phone's date picker in its time mode, as a 24-hour locale shows it: an hours wheel
// (00–23) and a minutes wheel (00–59), both looping, with the chosen rows in a band across the
// middle. It starts at the time it was made and keeps whatever the user turns it to.
class DatePicker : public QWidget {
  Q_OBJECT

 public:
  explicit DatePicker(QWidget* parent = nullptr);

  // The day last set (today at first) at the chosen hour and minute.
  QDateTime date() const;
  // Shows the time of `date` and keeps its day; sends nothing.
  void setDate(const QDateTime& date, bool animated = false);

  PickerWheel* hourWheel() const { return hours_; }
  PickerWheel* minuteWheel() const { return minutes_; }

 signals:
  // The user turned a wheel to another time.
  void valueChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QDate day_;  // the day of the last date set; the wheels hold the time
  PickerWheel* hours_;
  PickerWheel* minutes_;
};

}  // namespace ui
