#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "devices/device_details_model.h"
#include "devices/icon_model.h"
#include "platform/ui/collection_view.h"
#include "platform/weak_delegate.h"

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ui

namespace sharing {

class ShareAlertViewDelegate {
 public:
  virtual ~ShareAlertViewDelegate() = default;
  // The sheet begins to hide.
  virtual void shareAlertViewRemoveFromSubView() {}
};

// A device's QR code over a black backdrop, with a panel that slides up holding two toggles
// (the device code: Base64 of the uid; the video code: the device's link), three WeChat
// targets and a cancel button. A target sends the current code to WeChat as a picture and
// closes the sheet. The owner keeps the sheet; the key window shows it while it is up.
class ShareAlertView : public QWidget,
                       public ui::CollectionViewDataSource,
                       public ui::CollectionViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kPanelHeight = 207;
  static constexpr int kQRSize = 150;
  static constexpr int kShareDevTag = 1;
  static constexpr int kShareVideoTag = 2;

  ShareAlertView();
  ~ShareAlertView() override;

  void setDelegate(std::weak_ptr<ShareAlertViewDelegate> delegate) {
    delegate_.set(std::move(delegate));
  }
  void generateQRCodeWithModel(const devices::DeviceDetailsModel& model);
  void showCompletion(std::function<void()> completion);
  void hiddenView();
  void clickButton(ui::Button* button);
  void clickCancelButton();
  void clickShareButtonWithIndex(int index);
  void shareQRCodeWithImage(const QImage& image, int scene);
  static QString base64EncoderWithString(const QString& text);

  const std::vector<devices::IconModel>& iconDataSource() const { return iconDataSource_; }
  const devices::DeviceDetailsModel& detailsModel() const { return detailsModel_; }
  QImage shareImage() const { return shareImage_; }
  QWidget* pullUpView() const { return pullUpView_; }
  ui::ImageView* qrCodeImageView() const { return qrCodeImageView_; }
  ui::Label* qrLabel() const { return qrLabel_; }
  ui::Button* shareDevBtn() const { return shareDevBtn_; }
  ui::Button* shareVideoBtn() const { return shareVideoBtn_; }
  ui::CollectionView* shareCollectionView() const { return shareCollectionView_; }
  QWidget* backdrop() const { return backdrop_; }
  bool isShow() const { return isShow_; }

  int numberOfItems(ui::CollectionView*, int) override { return int(iconDataSource_.size()); }
  ui::CollectionViewCell* cellForItem(ui::CollectionView* collection, ui::IndexPath path) override;
  void didSelectItem(ui::CollectionView* collection, ui::IndexPath path) override;

 private:
  class CellReceiver;
  class Backdrop;
  void myInit();
  void makeDeviceCode();
  void makeVideoCode();
  void showCode(const QString& text, const QString& caption);
  QRect panelFrame(bool shown) const;

  platform::WeakDelegate<ShareAlertViewDelegate> delegate_;
  std::shared_ptr<CellReceiver> cellReceiver_;
  std::vector<devices::IconModel> iconDataSource_;
  devices::DeviceDetailsModel detailsModel_;
  QImage shareImage_;
  bool isShow_ = false;
  QWidget* backdrop_ = nullptr;
  QWidget* pullUpView_ = nullptr;
  ui::ImageView* qrCodeImageView_ = nullptr;
  ui::Label* qrLabel_ = nullptr;
  ui::Button* shareDevBtn_ = nullptr;
  ui::Button* shareVideoBtn_ = nullptr;
  ui::CollectionView* shareCollectionView_ = nullptr;
};

}  // namespace sharing
