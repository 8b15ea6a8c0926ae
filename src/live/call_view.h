#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/web_image_loader.h"

namespace platform {
class SoundPlayer;
}
namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

namespace live {

// The app's own incoming-call screen for a doorbell press: one process-wide overlay on the key
// window (taking every touch) with a dark blur, the device name, the doorbell's snapshot and
// decline and answer buttons, ringing in a loop while it is up. It knows nothing of calls: it
// shows what it is given and runs the two actions it is given.
class CallView : public QWidget {
  Q_OBJECT

 public:
  using Block = std::function<void()>;

  static CallView* instance();
  ~CallView() override;
  // Any thread; the work runs on the main queue in the order of the calls. A show while shown
  // replaces texts, picture and actions and starts the ring again.
  static void show(const QString& imageUrlStr, const QString& title, Block cancle, Block confirm);
  static void hidden();
  // Whether the latest of show and hidden was a show: the view is up or on its way. Any thread.
  static bool isRinging() { return ringing_; }

  QString imageUrlStr() const { return imageUrlStr_; }
  // Clears the picture, then asks for it 10 times, 0.25 s apart.
  void setImageUrlStr(const QString& imageUrlStr);
  QString title() const { return title_; }
  void setTitle(const QString& title);
  // Asks for the picture `count` more times.
  void refreshImageview(int32_t count);

  void clickCancle();
  void clickConfirm();
  // The ring reached its end: again while the view is on screen.
  void audioPlayerDidFinishPlaying(platform::SoundPlayer* player, bool successfully);

  const Block& cancleBlock() const { return cancleBlock_; }
  const Block& confirmBlock() const { return confirmBlock_; }
  ui::ImageView* imageView() const { return imageView_; }
  ui::Label* titleLabel();
  // The ring, made on first use; null when the sound cannot be had.
  platform::SoundPlayer* audioPlayer();
  ui::Button* cancleButton() const { return cancleButton_; }
  ui::Button* confirmButton() const { return confirmButton_; }
  // Whether the view is on a window.
  bool isOnScreen() const { return parentWidget() != nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CallView();
  void setupUI();
  void layout();
  // Off its window, the ring stopped.
  void takeOffScreen();

  static std::atomic<bool> ringing_;

  Block cancleBlock_;
  Block confirmBlock_;
  QString imageUrlStr_;
  QString title_;
  ui::ImageView* imageView_ = nullptr;
  ui::Label* titleLabel_ = nullptr;
  ui::Button* cancleButton_ = nullptr;
  ui::Button* confirmButton_ = nullptr;
  std::unique_ptr<platform::SoundPlayer> audioPlayer_;
  bool triedPlayer_ = false;
  platform::WebImageLoader loader_;
  int statusBarHeight_ = 0;
};

}  // namespace live
