#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "platform/camera.h"
#include "platform/main_queue.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view_controller.h"

namespace onboarding {

// The add-friend screen, as the scanner knows it: the scanner hands its code on only when
// such a screen is on its stack.
class AddFriendScreen {
 public:
  virtual ~AddFriendScreen() = default;
};

class QRCodeViewControllerDelegate {
 public:
  virtual ~QRCodeViewControllerDelegate() = default;
  virtual void scanningResult(const std::optional<QString>& text) = 0;
};

// Reads a QR code with the camera, in the square in the middle of the picture: the first code
// read goes out as "scanQRCodeResult" when an add-friend screen is on the stack, and the
// scanner returns to that screen if it is still there. A camera this user may not use (or none)
// gets the no-permission alert, a busy one an alert saying so; either alert's button leaves.
// Frames may also be handed in (pictures from files) while the camera runs.
class QRCodeViewController : public ui::ViewController {
  Q_OBJECT
 public:
  QRCodeViewController();
  ~QRCodeViewController() override;

  void setDelegate(std::weak_ptr<QRCodeViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // One camera frame: looks for a code under the square while no result is taken.
  void scanFrame(const QImage& frame);
  // The square on the screen, and on a frame of `frameSize` shown aspect-filled.
  QRect scanRect() const;
  QRect frameRegion(QSize frameSize) const;
  bool resultTaken() const { return resultTaken_; }
  // The camera while it runs; none once refused, failed or done.
  platform::Camera* camera() const { return scanning_ ? camera_.get() : nullptr; }
  int scanNum() const { return scanNum_; }
  ui::ImageView* scanLine() const { return scanLine_; }
  void clickBackButton();
  // A picture from a file: the first code in it to the delegate (nothing when none), then back.
  void readQRCodeFromImage(const QImage& picture);

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setCamra();
  void refuse(platform::Camera::Access why);
  void updateTime();
  void handleResult(const QString& text);
  void showTipsWithTitle(const QString& title, const QString& message);
  void layoutViews();

  std::weak_ptr<QRCodeViewControllerDelegate> delegate_;
  std::unique_ptr<platform::Camera> camera_;
  bool scanning_ = false;
  QImage frame_;
  ui::ImageView* pickView_ = nullptr;
  ui::ImageView* scanLine_ = nullptr;
  platform::TimerHandle scanTimer_;
  int scanNum_ = 0;
  bool down_ = true;
  bool resultTaken_ = false;
};

}  // namespace onboarding
