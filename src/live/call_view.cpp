/*
 * Puts up an incoming-call overlay with a picture, a title, two buttons and a looping ring, and
 * takes it down again. The static show and hidden set ringing_ at once and leave the rest to the
 * main queue, where the single view is created and changed. A button press runs the stored action
 * and then calls hidden. The picture is requested repeatedly by a timer chain in refreshImageview,
 * while the ring repeats from its own finish callback.
 */
#include "live/call_view.h"

#include <QUrl>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/sound_player.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"
#include "ui_foundation/qv_layout.h"

namespace live {
namespace {

constexpr int kRetryMs = 250;
constexpr int kButtonSide = 50;

}  // namespace

CallView* CallView::instance() {
  // Made on the main thread by the first show or hide; lives for the rest of the process.
  static CallView* view = new CallView;
  return view;
}

CallView::CallView() { setupUI(); }

CallView::~CallView() = default;

void CallView::setupUI() {
  ui::Window* key = ui::Window::keyWindow();
  // A hidden widget gets its resize event just before it is shown, so resizeEvent does not reach
  // layout() before the children below exist.
  resize(key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight));
  statusBarHeight_ = ui::Style::kStatusBarHeight;
  addBlurEffectView(this);

  cancleButton_ = new ui::Button(this);
  cancleButton_->setBackgroundImage(ui::Image::named(QStringLiteral("×")));
  connect(cancleButton_, &ui::Button::clicked, this, &CallView::clickCancle);
  confirmButton_ = new ui::Button(this);
  confirmButton_->setBackgroundImage(ui::Image::named(QStringLiteral("√")));
  connect(confirmButton_, &ui::Button::clicked, this, &CallView::clickConfirm);
  using Keys = ui::KeyboardNavigation;
  Keys::setKeyRole(*cancleButton_, Keys::KeyRole::Cancel);
  Keys::setKeyRole(*confirmButton_, Keys::KeyRole::Default);

  imageView_ = new ui::ImageView(this);
  imageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  // Called for its effect: it creates titleLabel_, which layout() dereferences.
  titleLabel();
  layout();
}

ui::Label* CallView::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = new ui::Label(this);
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setAlignment(Qt::AlignHCenter);
    titleLabel_->setFont(ui::Style::boldSystemFont(17));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
  }
  return titleLabel_;
}

// For a 400 by 800 view the buttons sit at y 720 with left edges 75 and 275, and the picture is a
// square of 400 starting at y 200.
void CallView::layout() {
  const int w = width();
  const int h = height();
  const int buttonTop = h - 30 - kButtonSide;
  cancleButton_->setGeometry(w / 4 - kButtonSide / 2, buttonTop, kButtonSide, kButtonSide);
  confirmButton_->setGeometry(w * 3 / 4 - kButtonSide / 2, buttonTop, kButtonSide, kButtonSide);
  imageView_->setGeometry(0, (h - w) / 2, w, w);
  titleLabel_->setGeometry(10, statusBarHeight_ + 10, w - 20, 30);
}

void CallView::resizeEvent(QResizeEvent*) { layout(); }

std::atomic<bool> CallView::ringing_{false};

void CallView::show(const QString& imageUrlStr, const QString& title, Block cancle, Block confirm) {
  ringing_ = true;
  platform::MainQueue::async(
      [imageUrlStr, title, cancle = std::move(cancle), confirm = std::move(confirm)]() mutable {
        CallView* view = instance();
        ui::Window* key = ui::Window::keyWindow();
        // Taking the view down first also stops a running ring, which play() below then starts
        // again.
        view->takeOffScreen();
        view->setImageUrlStr(imageUrlStr);
        view->setTitle(title);
        view->cancleBlock_ = std::move(cancle);
        view->confirmBlock_ = std::move(confirm);
        // Without a key window the new content is kept, but nothing is shown and nothing rings.
        if (!key) return;
        key->addOverlay(view);
        key->endEditing();
        if (platform::SoundPlayer* ring = view->audioPlayer(); ring && ring->prepareToPlay()) {
          ring->play();
        }
      });
}

void CallView::hidden() {
  ringing_ = false;
  platform::MainQueue::async([] { instance()->takeOffScreen(); });
}

void CallView::takeOffScreen() {
  if (isOnScreen()) {
    if (auto* window = qobject_cast<ui::Window*>(parentWidget())) {
      window->removeOverlay(this);
    } else {
      setParent(nullptr);
    }
  }
  // The view is already detached here, so a finish callback from now on sees isOnScreen() false
  // and does not restart the ring.
  if (audioPlayer_ && audioPlayer_->isPlaying()) audioPlayer_->stop();
}

platform::SoundPlayer* CallView::audioPlayer() {
  // One attempt per view: after a failure audioPlayer_ stays null and the file is not tried again.
  if (!audioPlayer_ && !triedPlayer_) {
    triedPlayer_ = true;
    QString error;
    audioPlayer_ = platform::SoundPlayer::withName(QStringLiteral("ring.caf"), &error);
    if (!audioPlayer_) {
      DLOG("ring: %s", qPrintable(error));
      return nullptr;
    }
    audioPlayer_->setFinished(
        [this](bool ok) { audioPlayerDidFinishPlaying(audioPlayer_.get(), ok); });
  }
  return audioPlayer_.get();
}

void CallView::audioPlayerDidFinishPlaying(platform::SoundPlayer* player, bool) {
  if (isOnScreen() && player) player->play();
}

void CallView::setTitle(const QString& title) {
  title_ = title;
  titleLabel()->setText(title);
}

void CallView::setImageUrlStr(const QString& imageUrlStr) {
  imageUrlStr_ = imageUrlStr;
  // The empty image makes refreshImageview put the placeholder in, instead of leaving the previous
  // picture up.
  imageView_->setImage(ui::Image());
  refreshImageview(10);
}

// Requests at once, then again after 250 ms with a count one lower. From 10 the requests go out at
// 0, 250 and so on up to 2250 ms; the step at 2500 ms finds 0 and stops.
void CallView::refreshImageview(int32_t count) {
  if (count <= 0) return;
  const QUrl url(imageUrlStr_);
  const ui::Image placeholder = ui::Image::named(QStringLiteral("noti1"));
  if (imageView_->image().isNull()) imageView_->setImage(placeholder);
  // A picture replaces what is shown; a failure leaves it (the placeholder, or one loaded before).
  loader_.setImageWithURL(
      url,
      [this](const QImage& image) {
        if (!image.isNull()) imageView_->setImage(ui::Image(image));
      },
      platform::WebImageManager::RetryFailed);
  const QString kept = imageUrlStr_;
  platform::MainQueue::after(kRetryMs, [this, kept, count] {
    if (isOnScreen() || imageUrlStr_ == kept) refreshImageview(count - 1);
  });
}

void CallView::clickCancle() {
  // The action runs while the view is still up, since hidden() queues the removal. Calling an
  // empty std::function would throw, hence the test.
  if (cancleBlock_) cancleBlock_();
  hidden();
}

void CallView::clickConfirm() {
  if (confirmBlock_) confirmBlock_();
  hidden();
}

}  // namespace live
