#include "key_battery_view.h"

#include <QPainter>
#include <algorithm>

#include "platform/ui/style.h"

namespace lock_keys {
namespace {

constexpr int kOutlineWidth = 44;

}  // namespace

KeyBatteryView::KeyBatteryView(QWidget* parent) : QWidget(parent) { setMinimumSize(100, 22); }

void KeyBatteryView::setLevel(int level) {
  level_ = std::clamp(level, 0, 100);
  update();
}

QString KeyBatteryView::text() const { return QStringLiteral("%1%").arg(level_); }

int KeyBatteryView::fillWidth() const {
  return std::max(0, batWidth(kOutlineWidth, height() - 20)) * level_ / 100;
}

void KeyBatteryView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), ui::Style::accent());
  p.translate(20, 10);
  const int h = height() - 20;
  const int bodyWidth = kOutlineWidth - h * kTipUnits / kHeightUnits / 2;
  const int frame = std::max(1, inset(h) / 2);
  p.setPen(QPen(Qt::white, frame));
  p.drawRoundedRect(QRectF(frame / 2.0, frame / 2.0, bodyWidth - frame, h - frame), 3, 3);
  p.fillRect(QRect(bodyWidth, h / 3, kOutlineWidth - bodyWidth, h / 3), Qt::white);
  p.fillRect(QRect(inset(h), inset(h), fillWidth(), h - 2 * inset(h)),
             level_ <= 20 ? QColor(230, 60, 60) : QColor(80, 200, 120));
  p.setPen(Qt::white);
  p.drawText(QRect(kOutlineWidth + 6, 0, width() - 40 - kOutlineWidth - 6, h),
             Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace lock_keys
