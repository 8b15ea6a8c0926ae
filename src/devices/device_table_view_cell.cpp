/*
 * Builds one device row, fills it from a model and passes what the user does in it to a weakly
 * held delegate. The constructor creates the child widgets once, layoutSubviews places them, and
 * refreshUIWithModel fills them and stores the row number that later goes with each report. A row
 * is used again for other devices, so prepareForReuse and refreshUIWithModel both drop the old
 * picture and any load still under way. The marquee helper is static and keeps its state in the
 * label it moves.
 */
#include "device_table_view_cell.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPropertyAnimation>

#include "platform/dlog.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/context_menu.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"

namespace devices {
namespace {

constexpr int kBarHeight = 40;
// The object name under which a label's running marquee is found again, since no member keeps
// track of it.
constexpr const char* kMarquee = "marquee";

// Width for `height` at the picture's own aspect ratio.
int widthAtHeight(const ui::Image& image, int height) {
  const QSizeF size = image.size();
  // A size without height gives a square instead of a division by zero. A 90 x 60 picture at
  // height 28 becomes 42 wide.
  return size.height() > 0 ? qRound(height * size.width() / size.height()) : height;
}

}  // namespace

DeviceTableViewCell::DeviceTableViewCell()
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()) {
  setSelectionStyleNone(true);
  setBackgroundColor(Qt::transparent);
  QWidget* content = contentView();
  thumbImageView_ = new ui::ImageView(content);
  thumbImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  thumbImageView_->setBackgroundColor(QColor(60, 60, 60));
  // Being a child of the thumbnail, the icon is placed in the thumbnail's coordinates; these match
  // the content's because the thumbnail fills it.
  playView_ = new ui::ImageView(ui::Image::named("play_ic"), thumbImageView_);
  band_ = new QWidget(content);
  band_->setAttribute(Qt::WA_StyledBackground);
  band_->setStyleSheet("background-color: rgba(0, 0, 0, 77);");
  settingButton_ = new ui::Button(content);
  settingButton_->setTitleColor(Qt::white);
  settingButton_->setBackgroundColor(Qt::transparent);
  connect(settingButton_, &QAbstractButton::clicked, this, [this] { clickSettingButton(); });
  // The arrow, switch, caption and name are children of the button, so their positions count from
  // the bar's corner and not from the row's.
  arrow_ = new ui::ImageView(ui::Image::named("next_btn_w"), settingButton_);
  switchBtn_ = new ui::Switch(settingButton_);
  connect(switchBtn_, &ui::Switch::valueChanged, this, [this](bool on) { clickSwitchButton(on); });
  switchCaption_ = new ui::Label(platform::Strings::get("DeviceViewLanguage41"), settingButton_);
  switchCaption_->setTextColor(Qt::white);
  switchCaption_->setAlignment(Qt::AlignRight);
  QFont captionFont = switchCaption_->font();
  captionFont.setPointSizeF(14);
  switchCaption_->setFont(captionFont);
  devNameLabel_ = new ui::Label(settingButton_);
  devNameLabel_->setTextColor(Qt::white);
  devNameLabel_->setAlignment(Qt::AlignLeft);
}

// Places the bar's controls from right to left, each starting from the one before, and gives the
// name what is left. With a bar 360 wide, an arrow 28 wide and a caption 80 wide, the arrow starts
// at 324, the switch at 267 and the caption at 177; the name then gets 151, from 16 to 167.
void DeviceTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect all = contentView()->rect();
  thumbImageView_->setGeometry(all);
  const int playW = widthAtHeight(playView_->image(), 60);
  playView_->setGeometry((all.width() - playW) / 2, (all.height() - 60) / 2, playW, 60);
  const QRect bar(0, all.height() - kBarHeight, all.width(), kBarHeight);
  band_->setGeometry(bar);
  settingButton_->setGeometry(bar);
  // Band and button cover the same rectangle; the button must be on top, or the translucent band
  // would darken its white text and the controls.
  settingButton_->raise();
  const int arrowH = qRound(kBarHeight * 0.7);
  const int arrowW = widthAtHeight(arrow_->image(), arrowH);
  const int arrowX = bar.width() - 8 - arrowW;
  arrow_->setGeometry(arrowX, (kBarHeight - arrowH) / 2, arrowW, arrowH);
  const int switchX = arrowX - 10 - 47;
  switchBtn_->setGeometry(switchX, (kBarHeight - 31) / 2, 47, 31);
  const int captionW = switchCaption_->sizeThatFits({0, 31}).width();
  const int captionX = switchX - 10 - captionW;
  switchCaption_->setGeometry(captionX, (kBarHeight - 31) / 2, captionW, 31);
  // The name ends before the caption, hidden or not, as the bar's layout is the same for all.
  devNameLabel_->setGeometry(16, 0, std::max(0, captionX - 10 - 16), kBarHeight);
}

// Cancels the load before clearing, so that a late picture cannot appear in the recycled row. The
// name, switch and index stay as they were until the next refresh.
void DeviceTableViewCell::prepareForReuse() {
  picture_.cancel();
  thumbImageView_->setImage(ui::Image());
}

void DeviceTableViewCell::refreshUIWithModel(const DeviceModelPtr& model, int index) {
  index_ = index;
  switchBtn_->setOn(model && model->is_Push, false);
  // Only a shared device without isAlarm_push loses the switch; a null model keeps it visible, set
  // to off.
  switchHidden_ = model && model->isShare && !model->isAlarm_push;
  switchBtn_->setVisible(!switchHidden_);
  switchCaption_->setVisible(!switchHidden_);
  // The previous device's picture goes first; a late answer for it is ignored by the loader.
  thumbImageView_->setImage(ui::Image());
  if (model && !model->img.isEmpty()) {
    picture_.setImageWithURL(
        QUrl(model->img),
        [this](const QImage& image) {
          // A picture that could not be had leaves a placeholder where it would be.
          thumbImageView_->setImage(image.isNull() ? ui::Image::named(kNoPicture)
                                                   : ui::Image(image));
        },
        platform::WebImageManager::RetryFailed);
  } else {
    // No new request replaces the old one on this path, so it has to be cancelled explicitly.
    picture_.cancel();
  }
  devNameLabel_->setText(model ? model->name : QString());
}

void DeviceTableViewCell::tapThumbImageView() {
  if (auto delegate = delegate_.lock()) delegate->clickThumbImageViewWithIndex(index_);
}

void DeviceTableViewCell::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setObjectName("deviceRowMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The device the menu opened for, whatever the row shows by the time an entry is chosen.
  const int index = index_;
  // The weak pointer is copied as well: an entry reports to the delegate set when the menu opened,
  // and does nothing if that delegate is gone by then.
  auto delegate = delegate_;
  menu->addAction(platform::Strings::get("LiveViewLanguage1"), this, [delegate, index] {
    if (auto d = delegate.lock()) d->clickThumbImageViewWithIndex(index);
  });
  menu->addAction(platform::Strings::get("SetgingViewLanguage1"), this, [delegate, index] {
    if (auto d = delegate.lock()) d->clickSettingButtonWithIndex(index);
  });
  ui::popUpContextMenu(*menu, *event, *this);
  event->accept();
}

void DeviceTableViewCell::clickSettingButton() {
  if (auto delegate = delegate_.lock()) delegate->clickSettingButtonWithIndex(index_);
}

// The new state is only logged here; the delegate receives the switch itself and has to read the
// state from it.
void DeviceTableViewCell::clickSwitchButton(bool on) {
  DLOG("alarm push switch %d", on ? 1 : 0);
  if (auto delegate = delegate_.lock()) delegate->clickSwitchButtonWithIndex(index_, switchBtn_);
}

QAbstractAnimation* DeviceTableViewCell::animateMarqueeLabel(ui::Label* label, qreal offsetX,
                                                             qreal visibleWidth) {
  if (!label || offsetX <= 0 || visibleWidth <= 0) return nullptr;
  // The animation is a direct child of its label, so this search finds the marquee started by an
  // earlier call.
  if (auto* running = label->findChild<QPropertyAnimation*>(kMarquee, Qt::FindDirectChildrenOnly)) {
    // Rewinding must come before the position is read below. Otherwise a label caught halfway
    // would take that point as its resting place and drift further left with each restart.
    running->setCurrentTime(0);  // back where the label stood
    delete running;
  }
  const QPoint rest = label->pos();
  // An offset of 50 over a visible width of 100 takes 5 + 2.5 = 7.5 s one way, so a full loop
  // lasts 15 s.
  const int oneWayMs = qRound((5 + 5 * offsetX / visibleWidth) * 1000);
  auto* marquee = new QPropertyAnimation(label, "pos", label);
  marquee->setObjectName(kMarquee);
  marquee->setDuration(2 * oneWayMs);
  marquee->setKeyValueAt(0, rest);
  marquee->setKeyValueAt(0.5, rest - QPoint(qRound(offsetX), 0));
  // Ending at the starting point lets the endless loop begin again without a jump.
  marquee->setKeyValueAt(1, rest);
  marquee->setLoopCount(-1);
  marquee->start();
  return marquee;
}

}  // namespace devices
