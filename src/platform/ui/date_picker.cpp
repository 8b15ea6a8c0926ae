/*
 * Joins two wheels into one time picker: the wheels hold the hour and minute, day_ holds the day,
 * and date() puts them together. A turn of either wheel is passed on as valueChanged. The band is
 * painted by the picker itself, so it lies behind the wheels, which are its children.
 */
#include "platform/ui/date_picker.h"

#include <QPainter>

#include "platform/ui/picker_wheel.h"

namespace ui {
namespace {

constexpr int kWheelWidth = 72;
constexpr int kGap = 8;  // between the wheels, either side of the middle
constexpr int kBandInset = 12;
const QColor kBand(118, 118, 128, 31);

QStringList twoDigits(int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
  return out;
}

}  // namespace

DatePicker::DatePicker(QWidget* parent)
    : QWidget(parent),
      hours_(new PickerWheel(twoDigits(24), this)),
      minutes_(new PickerWheel(twoDigits(60), this)) {
  hours_->setTextAlignment(Qt::AlignRight);
  minutes_->setTextAlignment(Qt::AlignLeft);
  setDate(QDateTime::currentDateTime());
  connect(hours_, &PickerWheel::selectedRowChanged, this, &DatePicker::valueChanged);
  connect(minutes_, &PickerWheel::selectedRowChanged, this, &DatePicker::valueChanged);
}

QDateTime DatePicker::date() const {
  // Seconds are not kept: a date set at 14:35:50 reads back as 14:35:00, in local time.
  return QDateTime(day_, QTime(hours_->selectedRow(), minutes_->selectedRow()));
}

void DatePicker::setDate(const QDateTime& date, bool animated) {
  day_ = date.date();
  const QTime time = date.time();
  hours_->selectRow(time.hour(), animated);
  minutes_->selectRow(time.minute(), animated);
}

void DatePicker::resizeEvent(QResizeEvent*) {
  const int middle = width() / 2;
  // At a width of 375 the middle is 187, so the hours run from 107 to 179 and the minutes start at
  // 195.
  hours_->setGeometry(middle - kGap - kWheelWidth, 0, kWheelWidth, height());
  minutes_->setGeometry(middle + kGap, 0, kWheelWidth, height());
}

void DatePicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBand);
  const QRectF band(kBandInset, (height() - PickerWheel::kRowHeight) / 2.0,
                    width() - 2 * kBandInset, PickerWheel::kRowHeight);
  p.drawRoundedRect(band, 8, 8);
}

}  // namespace ui
