/*
 * Lays out and updates a battery gauge, a link dot and a speed text. The refresh methods and
 * recoverUI() prepare their values on the calling thread and queue the view work on the main
 * queue, where a QPointer check skips a bar deleted meanwhile. A battery reply passes through
 * showLevel() into a stored fraction, which layoutSubviews() turns into the bar's width, so a
 * resize keeps the level. The battery query throttle is separate: recoverUI() does not touch it.
 */
#include "live/live_top_view.h"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace live {
namespace {

constexpr double kLevelShare = 0.9166666666666666;  // the body of the outline, without its nub
constexpr int kGap = 10;
constexpr int kDotSide = 5;
// Reads that pass before the next one clears the flag: with the counter at 0, the 41st read does
// it.
constexpr int kCheckEvery = 40;

// Reads of every top bar's throttle since the last battery query it asked for.
int batteryReads = 0;

const QColor kLevelGreen(Qt::green);
const QColor kLevelRed(Qt::red);

}  // namespace

LiveTopView::LiveTopView(QWidget* parent)
    : ui::View(parent),
      batBgImageView_(new ui::ImageView(this)),
      batValueView_(new ui::View(this)),
      p2pNetTypeColorLabel_(new ui::View(this)),
      speedLabel_(new ui::Label(this)) {
  setBackgroundColor(Qt::white);
  setupUI();
}

void LiveTopView::setupUI() {
  batBgImageView_->setImage(ui::Image::named(QStringLiteral("Battery")));
  // The level bar lies under the outline, which draws its frame over the bar's ends.
  batValueView_->stackUnder(batBgImageView_);
  batValueView_->setBackgroundColor(kLevelGreen);
  // The gauge stays hidden until showLevel() has a level to show.
  batBgImageView_->hide();
  batValueView_->hide();

  p2pNetTypeColorLabel_->setCornerRadius(kDotSide / 2.0);

  speedLabel_->setTextColor(Qt::black);
  speedLabel_->setFont(ui::Style::systemFont(12));
  speedLabel_->setAlignment(Qt::AlignLeft);
  speedLabel_->setAdjustsFontSizeToFitWidth(true);
  layoutSubviews();
}

void LiveTopView::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  layoutSubviews();
}

// Places the parts from left to right using the bar's height. At height 30 without a battery
// image, the outline is 24 by 12 at (10, 9), a full level is 22 wide and half a level 11, the dot
// starts at x 44 and the text at x 59.
void LiveTopView::layoutSubviews() {
  const int h = height();
  const int outlineHeight = qRound(h * 0.4);
  const QSizeF natural = ui::Image::named(QStringLiteral("Battery")).size();
  const int outlineWidth = natural.height() > 0
                               ? qRound(outlineHeight * natural.width() / natural.height())
                               : 2 * outlineHeight;
  const QRect outline(kGap, (h - outlineHeight) / 2, outlineWidth, outlineHeight);
  batBgImageView_->setGeometry(outline);
  batViewWidth_ = outline.width() * kLevelShare;
  batValueView_->setGeometry(outline.x(), outline.y(), qRound(batViewWidth_ * levelFraction_),
                             outline.height());
  // QRect::right() is the last column inside the rectangle, hence the added 1.
  const QRect dot(outline.right() + 1 + kGap, (h - kDotSide) / 2, kDotSide, kDotSide);
  p2pNetTypeColorLabel_->setGeometry(dot);
  const int speedX = dot.right() + 1 + kGap;
  // The whole line of its 12-point font: a third of the 30-point bar shrank it to 6 points.
  const int speedHeight =
      std::min(h, std::max(h / 3, int(std::ceil(QFontMetricsF(speedLabel_->font()).height()))));
  speedLabel_->setGeometry(speedX, (h - speedHeight) / 2, std::max(0, width() - speedX),
                           speedHeight);
}

void LiveTopView::setBatteryHighlighted(bool highlighted) {
  batteryHighlighted_ = highlighted;
  batBgImageView_->setImage(
      ui::Image::named(highlighted ? QStringLiteral("Battery-Charge") : QStringLiteral("Battery")));
}

void LiveTopView::refreshElectricQuantity(std::span<const uint8_t> payload) {
  if (payload.empty()) {
    DLOG("batResp without a level");
    return;
  }
  // The signed cast turns the byte 255 into -1, the charging mark. The level is taken out before
  // queueing because the span does not own the payload, which may be gone when the task runs.
  const auto level = static_cast<int8_t>(payload[0]);
  DLOG("batResp.level %d", level);
  platform::MainQueue::async([bar = QPointer<LiveTopView>(this), level] {
    if (bar) bar->showLevel(level);
  });
}

void LiveTopView::showLevel(int8_t level) {
  setBatteryHighlighted(false);
  // While charging, the bar turns transparent and levelFraction_ keeps its last value; the next
  // ordinary level sets both the colour and the width again.
  if (level == -1) {
    setBatteryHighlighted(true);
    batValueView_->setBackgroundColor(Qt::transparent);
  } else {
    // Negative levels other than -1 count by their magnitude, so -60 fills 60 percent of the bar.
    const int percent = std::abs(static_cast<int>(level));
    // Exactly 20 is still red; green starts at 21.
    batValueView_->setBackgroundColor(percent > 20 ? kLevelGreen : kLevelRed);
    levelFraction_ = percent / 100.0;
    layoutSubviews();
  }
  batBgImageView_->show();
  batValueView_->show();
}

QColor LiveTopView::netTypeColor(int32_t netType) {
  switch (netType) {
    case kRelayRegistered:
      return Qt::black;
    case kP2PConnecting:
      return QColor(128, 128, 128);
    case 0:
      return Qt::red;
    case 1:
      return Qt::blue;
    case 2:
      return Qt::green;
    default:
      return Qt::transparent;
  }
}

void LiveTopView::refreshNetTypeColorLabel(int32_t netType) {
  platform::MainQueue::async([bar = QPointer<LiveTopView>(this), netType] {
    if (bar) bar->p2pNetTypeColorLabel_->setBackgroundColor(netTypeColor(netType));
  });
}

void LiveTopView::refreshSpeedLabel(const QString& videoSpeedStr, const QString& audioSpeedStr) {
  const QString text = videoSpeedStr + QStringLiteral("    ") + audioSpeedStr;
  platform::MainQueue::async([bar = QPointer<LiveTopView>(this), text] {
    if (bar) bar->speedLabel_->setText(text);
  });
}

// The count is shared by the bars of the process, so reads of one bar bring forward the turn of
// another. Once cleared, the flag stays false on later reads until
// setIsSendBatteryInstruction(true) is called.
bool LiveTopView::isSendBatteryInstruction() {
  if (++batteryReads > kCheckEvery) {
    batteryReads = 0;
    isSendBatteryInstruction_ = false;
  }
  return isSendBatteryInstruction_;
}

void LiveTopView::recoverUI() {
  platform::MainQueue::async([bar = QPointer<LiveTopView>(this)] {
    if (!bar) return;
    bar->batBgImageView_->hide();
    bar->batValueView_->hide();
    bar->speedLabel_->setText(QString());
    bar->p2pNetTypeColorLabel_->setBackgroundColor(Qt::transparent);
    bar->batValueView_->setBackgroundColor(kLevelGreen);
    // The fraction has to be full before the layout pass below, which derives the bar's width from
    // it.
    bar->levelFraction_ = 1;
    bar->layoutSubviews();
    bar->setBatteryHighlighted(false);
  });
}

}  // namespace live
