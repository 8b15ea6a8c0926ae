/*
 * Shows one event's snapshot at a time on a black full-screen page, with showIndex as the single
 * route for every page change. viewDidLoad builds the widgets and calls it for the starting
 * position; the arrows call it with the neighbours of current_. Each call updates the position,
 * label and arrows, then shows a fixed icon or a placeholder that loader_'s picture replaces. The
 * widgets must exist before showIndex runs with a valid index.
 */
#include "qv_photo_browse_view_controller.h"

#include <QEvent>
#include <QUrl>

#include "account/my_http_manneger.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace events {

// Clamps the start into the list: 7 with three events becomes 2, and an empty list gives 0. The
// size is read from the member because the parameter has already been moved from.
QvPhotoBrowseViewController::QvPhotoBrowseViewController(
    std::vector<DeviceEventModelPtr> dataSource, int64_t startIndex)
    : dataSource_(std::move(dataSource)),
      current_(std::clamp<int64_t>(startIndex, 0,
                                   std::max<int64_t>(0, int64_t(dataSource_.size()) - 1))) {
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
}

void QvPhotoBrowseViewController::viewDidLoad() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("background-color: black;");
  imageView_ = new ui::ImageView(this);
  imageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  imageView_->installEventFilter(this);
  pageLabel_ = new ui::Label(this);
  pageLabel_->setTextColor(Qt::white);
  pageLabel_->setFont(ui::Style::systemFont(15));
  previous_ = new ui::Button(this);
  previous_->setTitle(QStringLiteral("‹"));
  previous_->setTitleColor(Qt::white);
  previous_->setTitleFont(ui::Style::systemFont(34));
  next_ = new ui::Button(this);
  next_->setTitle(QStringLiteral("›"));
  next_->setTitleColor(Qt::white);
  next_->setTitleFont(ui::Style::systemFont(34));
  connect(previous_, &QAbstractButton::clicked, this, [this] { showIndex(current_ - 1); });
  connect(next_, &QAbstractButton::clicked, this, [this] { showIndex(current_ + 1); });
  showIndex(current_);
}

void QvPhotoBrowseViewController::resizeEvent(QResizeEvent* event) {
  ui::ViewController::resizeEvent(event);
  // A resize arriving before viewDidLoad finds no widgets to place.
  if (!imageView_) return;
  imageView_->setGeometry(0, 60, width(), height() - 120);
  pageLabel_->setGeometry(0, height() - 50, width(), 30);
  previous_->setGeometry(0, height() / 2 - 30, 44, 60);
  next_->setGeometry(width() - 44, height() / 2 - 30, 44, 60);
}

void QvPhotoBrowseViewController::showIndex(int64_t index) {
  // An index outside the list leaves the current page as it is.
  if (dataSource_.empty() || index < 0 || index >= int64_t(dataSource_.size())) return;
  current_ = index;
  const auto& event = dataSource_[size_t(index)];
  pageLabel_->setText(QString("%1 / %2").arg(index + 1).arg(dataSource_.size()));
  previous_->setVisible(index > 0);
  next_->setVisible(index + 1 < int64_t(dataSource_.size()));
  if (event->type == 4 || event->type == 5) {
    // A load begun for the previous page could otherwise put its picture over this icon.
    loader_.cancel();
    imageView_->setImage(ui::Image::named(event->type == 4 ? "bat_ic" : "lock_ic"));
    return;
  }
  // Set before the load, so it stays up when the address is unusable or the image comes back null.
  imageView_->setImage(ui::Image::named("eventListPlaceholder1"));
  const QUrl url(
      account::MyHttpManneger::base64DeoderWithString(QJsonValue(event->img)).value_or(""));
  if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
    loader_.cancel();
    return;
  }
  loader_.setImageWithURL(url, [this](const QImage& image) {
    if (!image.isNull()) imageView_->setImage(ui::Image(image));
  });
}

bool QvPhotoBrowseViewController::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the release of whichever mouse button, and consumes the event.
  if (watched == imageView_ && event->type() == QEvent::MouseButtonRelease) {
    dismissViewController(false);
    return true;
  }
  return ui::ViewController::eventFilter(watched, event);
}

}  // namespace events
