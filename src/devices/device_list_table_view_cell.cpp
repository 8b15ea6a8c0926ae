#include "device_list_table_view_cell.h"

#include <QPainter>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace devices {
namespace {

constexpr int kInset = 5;
constexpr int kButtonSide = 30;

ui::Label* makeLabel(const QString& text, QWidget* parent) {
  auto* label = new ui::Label(text, parent);
  label->setTextColor(Qt::black);
  label->setNumberOfLines(2);
  label->setAdjustsFontSizeToFitWidth(true);
  return label;
}

}  // namespace

DeviceListTableViewCell::DeviceListTableViewCell()
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()) {
  QWidget* content = contentView();
  headImageView_ = new ui::ImageView(ui::Image::named("aio_image_default@2x"), content);
  headImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  activityView_ =
      new ui::ActivityIndicatorView(ui::ActivityIndicatorView::IndicatorStyle::Gray, content);
  activityView_->setHidesWhenStopped(true);
  deviceNameLabel_ = makeLabel(QStringLiteral("DeviceName"), content);
  deviceUuidLabel_ = makeLabel(QStringLiteral("DeviceUuid"), content);
  setArea_ = new ui::Button(content);
  setArea_->setBackgroundColor(Qt::transparent);
  setButton_ = new ui::Button(content);
  setButton_->setBackgroundImage(ui::Image::named("b4xx"));
  setButton_->setBackgroundImage(ui::Image::named("b5xx"), ui::Button::Highlighted);
  connect(setButton_, &QAbstractButton::clicked, this, [this] { clickSetButton(); });
  connect(setArea_, &QAbstractButton::clicked, this, [this] { clickSetButton(); });
}

void DeviceListTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect all = contentView()->rect();
  const int side = std::max(0, all.height() - 2 * kInset);
  const QRect picture(kInset, kInset, side, side);
  headImageView_->setGeometry(picture);
  activityView_->setGeometry(picture);
  const int buttonX = all.width() - 8 - kButtonSide;
  setButton_->setGeometry(buttonX, (all.height() - kButtonSide) / 2, kButtonSide, kButtonSide);
  setArea_->setGeometry(buttonX - 10, 0, all.width() - (buttonX - 10), all.height());
  const int labelWidth = std::max(0, all.width() - 80 - 48);
  deviceNameLabel_->setGeometry(80, picture.top(), labelWidth, side / 2);
  deviceUuidLabel_->setGeometry(80, picture.top() + side / 2, labelWidth, side - side / 2);
}

void DeviceListTableViewCell::paintEvent(QPaintEvent* event) {
  ui::TableViewCell::paintEvent(event);
  QPainter painter(this);
  painter.fillRect(QRect(0, height() - 1, width(), 1), ui::Style::separator());
}

void DeviceListTableViewCell::prepareForReuse() { picture_.cancel(); }

void DeviceListTableViewCell::refresUIWithModel(const DeviceModelPtr& model, int index) {
  activityView_->startAnimating();
  index_ = index;
  deviceUuidLabel_->setText(QStringLiteral("uuid:\n%1").arg(model ? model->uuid : QString()));
  deviceNameLabel_->setText(QStringLiteral("name:\n%1").arg(model ? model->name : QString()));
  headImageView_->setImage(ui::Image::named("aio_image_default"));
  // The spinner stops when the load ends, with a picture or without one.
  picture_.setImageWithURL(QUrl(model ? model->img : QString()), [this](const QImage& image) {
    if (!image.isNull()) headImageView_->setImage(ui::Image(image));
    activityView_->stopAnimating();
  });
}

void DeviceListTableViewCell::clickSetButton() {
  if (auto delegate = delegate_.lock()) delegate->clickSetButtonWihtIndex(index_);
}

}  // namespace devices
