/*
 * Draws one event as a table row and passes its taps to a weakly held delegate. A fill through
 * refreshUIWithModel chooses between play button and progress ring, picks an icon or a web
 * snapshot, sets the texts and then lays out, as the positions depend on the texts. Pictures
 * arrive later than the fill that asked for them, while rows are reused: a snapshot load is
 * cancelled, and a scaled icon is checked against the fill_ counter. Between fills,
 * updateProgressViewWithProgress swaps ring and button without touching the rest.
 */
#include "event_list_table_view_cell.h"

#include <QKeyEvent>
#include <QUrl>

#include "account/my_http_manneger.h"
#include "clip_files.h"
#include "devices/global_device_models_manager.h"
#include "event_texts.h"
#include "platform/background_pool.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "ui_foundation/circle_progress_view.h"
#include "ui_foundation/my_image.h"

namespace events {

namespace {

ui::Label* rowLabel(QWidget* parent) {
  auto* label = new ui::Label(QStringLiteral("Label"), parent);
  label->setTextColor(ui::Style::textSecondary());
  label->setFont(ui::Style::systemFont(14));
  label->setAlignment(Qt::AlignLeft);
  return label;
}

// A QImage, unlike the views, may also be handled on the background pool, where the scaling falls
// back to it.
QImage placeholder() { return ui::Image::named("eventListPlaceholder1").toImage(); }

}  // namespace

EventListTableViewCell::EventListTableViewCell(double thumbWidth)
    : ui::TableViewCell(ui::TableViewCell::CellStyle::Default, getString()),
      imageViewWidth_(thumbWidth) {
  setSelectionStyleNone(true);
  setBackgroundColor(Qt::transparent);
  QWidget* content = contentView();
  line_ = new QWidget(content);
  line_->setAttribute(Qt::WA_StyledBackground);
  line_->setStyleSheet("background-color: rgb(18, 150, 219);");
  dot_ = new QWidget(content);
  dot_->setAttribute(Qt::WA_StyledBackground);
  dot_->setStyleSheet("background-color: rgb(18, 150, 219); border-radius: 5px;");
  timeLabel_ = rowLabel(content);
  eventLabel_ = rowLabel(content);
  deviceLabel_ = rowLabel(content);
  deviceLabel_->setNumberOfLines(0);
  thumpImageView_ = new ui::ImageView(content);
  thumpImageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  new ui::TapGestureRecognizer(thumpImageView_, [this](ui::GestureRecognizer&) { clickTap(); });
  playButton_ = new ui::Button(content);
  playButton_->setBackgroundColor(Qt::transparent);
  playButton_->setBackgroundImage(ui::Image::named("event_play_noraml"), ui::Button::Normal);
  playButton_->setBackgroundImage(ui::Image::named("event_play_ic"), ui::Button::Selected);
  playButton_->hide();
  connect(playButton_, &QAbstractButton::clicked, this, [this] { clickPlayButton(); });
  // The ring's place comes from layoutSubviews, which puts it exactly over the play button; at
  // most one of the two is meant to show.
  progressView_ = new CircleProgressView(QRect(0, 0, 40, 40), content);
  progressView_->setLineWidth(3);
  progressView_->setProgressColor(lineColor());
  progressView_->setProgressBackColor(QColor(170, 170, 170));
  progressView_->setProgress(0);
  progressView_->hide();
  connect(progressView_, &QAbstractButton::clicked, this, [this] { clickProgressView(); });
}

// Places the views from the top down, each from the measured size of the one before, so texts must
// be set first. With a time 40 wide in a row of 400, the event text starts at 60 + 40 + 20 = 120
// and gets 400 - 120 - 10 = 270. The max calls keep sizes from going negative in a row that is
// still tiny.
void EventListTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const QRect all = contentView()->rect();
  const int timeWidth = timeLabel_->sizeThatFits({0, 25}).width();
  timeLabel_->setGeometry(60, 5, timeWidth, 25);
  const int eventX = 60 + timeWidth + 20;
  eventLabel_->setGeometry(eventX, 5, std::max(0, all.width() - eventX - 10), 25);
  // The device name may wrap, so its height depends on the width and pushes the thumbnail down; 20
  // is the least it takes. One line of 20 puts the thumbnail's top at 30 + 20 = 50.
  const int deviceHeight = deviceLabel_->heightForWidth(all.width() - 60);
  deviceLabel_->setGeometry(60, 30, all.width() - 60, std::max(20, deviceHeight));
  const int thumbTop = deviceLabel_->geometry().bottom() + 1;
  thumpImageView_->setGeometry(60, thumbTop, std::max(0, all.width() - 160),
                               std::max(0, all.height() - 5 - thumbTop));
  const QRect thumb = thumpImageView_->geometry();
  // In a row 400 wide the thumbnail ends at 60 + 240 = 300 and the button covers 320 to 360,
  // centred on the thumbnail's height.
  playButton_->setGeometry(all.width() - 40 - 40, thumb.center().y() - 20, 40, 40);
  progressView_->setGeometry(playButton_->geometry());
  // The dot spans x 35 to 45, so its middle sits on the line at 40, level with the middle of the
  // time text.
  dot_->setGeometry(60 - 20 - 5, 5 + 25 / 2 - 5, 10, 10);
  line_->setGeometry(60 - 20, 0, 1, all.height());
}

// Makes late pictures of the old event miss: the load is cancelled, and the new count turns away
// an icon still being scaled.
void EventListTableViewCell::prepareForReuse() {
  snapshot_.cancel();
  ++fill_;
}

void EventListTableViewCell::refreshUIWithModel(const DeviceEventModelPtr& event) {
  // Counted before anything else, so that an icon scaled for the previous event no longer matches,
  // even when the same row is filled again without prepareForReuse.
  ++fill_;
  const auto clipName = event->clipName();
  // False both for an event without a clip name and for a clip that is not in the folder; the
  // lookup is skipped without a name.
  const bool stored = clipName && ClipFiles::getLocalVideoPathWithFileName(*clipName);
  const auto device =
      devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(event->uid);
  const bool known = device != nullptr;
  if (!event->video_status) {
    playButton_->hide();
    progressView_->hide();
  } else if (known && event->isDownload) {
    progressView_->show();
    playButton_->hide();
  } else {
    // A device gone from the registry can only play what is stored.
    playButton_->setVisible(known || stored);
    playButton_->setSelected(stored);
    progressView_->hide();
  }
  if (event->type == devices::DeviceEventType::LowBattery) {
    // Without the cancel, a snapshot asked for by an earlier fill could still arrive and cover the
    // icon.
    snapshot_.cancel();
    thumpImageView_->setImage(ui::Image::named("bat_ic"));
  } else if (event->type == devices::DeviceEventType::DoorLock) {
    snapshot_.cancel();
    const QImage icon = ui::Image::named("lock_ic").toImage();
    thumpImageView_->setImage(ui::Image(icon));
    // The unscaled icon above fills the time until the scaled one comes back from the pool.
    updateThumpImageViewFrameWithImage(icon);
  } else {
    showSnapshot(event);
  }
  timeLabel_->setText(event->time_hour);
  eventLabel_->setText(EventTexts::eventText(*event));
  // A uid says nothing to the user: a device gone from the account is named as such. The
  // record's own name, so a rename shows at the next fill.
  deviceLabel_->setText(device
                            ? platform::Strings::get("HistoryViewLanguage2") + ": " + device->name
                            : platform::Strings::get("EventDeviceGone"));
  // Laid out last, because the time's width and the device name's height set the other frames.
  layoutSubviews();
}

void EventListTableViewCell::showSnapshot(const DeviceEventModelPtr& event) {
  // Shown first, so the previous event's picture does not stay while the new one loads, or when
  // there is none to load.
  thumpImageView_->setImage(ui::Image(placeholder()));
  const auto text = account::MyHttpManneger::base64DeoderWithString(QJsonValue(event->img));
  // Text that did not decode becomes an empty QUrl, which is not valid and so ends in the cancel
  // below. QUrl lowers the scheme's case, so "HTTPS" passes the comparison too.
  const QUrl url(text.value_or(QString()));
  // Only pictures from the web: an event's text never makes the row read a local file.
  if (event->img.isEmpty() || !url.isValid() ||
      (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
    snapshot_.cancel();
    return;
  }
  snapshot_.setImageWithURL(
      url,
      [this](const QImage& image) {
        // A failed load gives a null image; the placeholder then stays.
        if (!image.isNull()) thumpImageView_->setImage(ui::Image(image));
      },
      platform::WebImageManager::RetryFailed);
}

// Three steps: copy what the work needs on the main thread, scale on the pool, come back to the
// main queue to store and show. The members are read and written only in the first and last steps.
// A null image stores the placeholder as the original and leaves the view as it is.
void EventListTableViewCell::updateThumpImageViewFrameWithImage(const QImage& image) {
  const uint64_t fill = fill_;
  const double width = imageViewWidth_;
  std::weak_ptr<bool> alive = alive_;
  platform::BackgroundPool::global().async([this, alive, fill, width, image] {
    const QImage original = image.isNull() ? placeholder() : image;
    const QImage scaled = image.isNull() ? QImage() : MyImage::scaleToWidth(image, width);
    platform::MainQueue::async([this, alive, fill, original, scaled] {
      // The row may have gone, or show another event by now.
      if (alive.expired() || fill != fill_) return;
      originalImage_ = original;
      if (!scaled.isNull()) thumpImageView_->setImage(ui::Image(scaled));
    });
  });
}

void EventListTableViewCell::updateProgressViewWithProgress(double progress, bool hidden) {
  // The one coming shows before the other hides: the keys pass to it, standing in its place.
  QWidget* coming = hidden ? static_cast<QWidget*>(playButton_) : progressView_;
  QWidget* going = hidden ? static_cast<QWidget*>(progressView_) : playButton_;
  coming->show();
  going->hide();
  progressView_->setProgress(progress);
  // Selected means the clip is stored, as in refreshUIWithModel. Hidden at exactly 1.0 is a
  // finished download; hidden at 0.4 is one that ended early, and the button returns unselected.
  playButton_->setSelected(hidden && progress == 1.0);
}

void EventListTableViewCell::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool tap = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
  // The Enter key of the number pad carries KeypadModifier, so that one is masked out; with Ctrl,
  // Shift or Alt held the key goes to the base class.
  if (!tap || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    ui::TableViewCell::keyPressEvent(event);
    return;
  }
  clickTap();
}

void EventListTableViewCell::clickTap() {
  QRect rect = thumpImageView_->geometry();
  // The thumbnail's frame is relative to the row; adding the row's own y moves it into the list's
  // coordinates. A frame at 50 in a row at 300 is reported at 350.
  rect.translate(0, geometry().y());
  if (auto delegate = delegate_.lock())
    delegate->clickThumpImageView(originalImage_, rect, index, indexPath);
}

void EventListTableViewCell::clickPlayButton() {
  DLOG("play button selected %d", playButton_->isSelected() ? 1 : 0);
  if (auto delegate = delegate_.lock()) delegate->clickPlayButtonWithIndexPath(indexPath);
}

void EventListTableViewCell::clickProgressView() {
  if (auto delegate = delegate_.lock())
    delegate->clickProgressViewWithIndexPath(indexPath, progressView_);
}

}  // namespace events
