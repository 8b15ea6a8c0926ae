/*
 * Runs the share sheet: the constructor builds every view once, and the current QR picture in
 * shareImage_ links the rest. generateQRCodeWithModel() supplies the device data, the two toggles
 * choose which text showCode() turns into a picture, and a target sends that same picture. Showing
 * and hiding both animate the panel and use isShow_ so that a late animation callback does not
 * undo a newer request. The device data has to be given before a target is tapped, or there is no
 * picture to send.
 */
#include "sharing/share_alert_view.h"

#include <QBuffer>
#include <QMouseEvent>

#include "account/my_http_manneger.h"
#include "account/we_chat_api.h"
#include "onboarding/qr_code_generator.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "sharing/share_collection_view_cell.h"

namespace sharing {
namespace {

constexpr int kAnimationMs = 300;
const char* const kShareDevTitle = "ShareDeviceTitle";
const char* const kShareVideoTitle = "ShareVideoTitle";

}  // namespace

// Takes the cells' icon-button reports for the sheet, which is not held by a shared pointer.
class ShareAlertView::CellReceiver : public ShareCollectionViewCellDelegate {
 public:
  explicit CellReceiver(ShareAlertView* sheet) : sheet_(sheet) {}
  void clickShareButtonWithIndex(int index) override { sheet_->clickShareButtonWithIndex(index); }

 private:
  // Not owning: the sheet creates this receiver and holds it in cellReceiver_.
  ShareAlertView* sheet_;
};

// The black backdrop; a tap on it closes the sheet.
class ShareAlertView::Backdrop : public ui::View {
 public:
  explicit Backdrop(ShareAlertView* sheet) : ui::View(sheet), sheet_(sheet) {
    setBackgroundColor(Qt::black);
  }

 protected:
  // Accepting the press makes this view the one that gets the matching release; an ignored press
  // would pass on to the parent.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A finger that slides off the backdrop before lifting does not close the sheet.
    if (rect().contains(event->position().toPoint())) sheet_->hiddenView();
  }

 private:
  ShareAlertView* sheet_;
};

// The receiver has to exist before myInit(), which loads the collection whose cells are handed it.
ShareAlertView::ShareAlertView() : cellReceiver_(std::make_shared<CellReceiver>(this)) {
  // myInit() computes its frames from this size, so it is set first.
  const QSize screen = ui::Screen::size();
  setGeometry(0, 0, screen.width(), screen.height());
  setAttribute(Qt::WA_TranslucentBackground);
  myInit();
}

ShareAlertView::~ShareAlertView() {
  // The window may still be showing the sheet when its owner drops it, so it is taken off first;
  // hasOverlay() skips a sheet that is not up.
  if (auto* window = ui::Window::keyWindow(); window && window->hasOverlay(this))
    window->removeOverlay(this);
}

void ShareAlertView::myInit() {
  const QStringList images = {"btn_largeimagelayer_weixin@2x", "icon_res_download_moments",
                              "icon_res_download_collect"};
  const QStringList titles = {platform::Strings::get("ShareToWeChatFriends"),
                              platform::Strings::get("ShareToMoments"),
                              platform::Strings::get("ShareToFavorites")};
  // The order here is the index order of kScenes in clickShareButtonWithIndex(), so the two must
  // change together. value(i) gives an empty name if the image list is the shorter one.
  for (int i = 0; i < titles.size(); ++i) iconDataSource_.push_back({images.value(i), titles[i]});

  const int w = width();
  const int h = height();
  backdrop_ = new Backdrop(this);
  backdrop_->setGeometry(rect());

  auto* panel = new ui::View(this);
  panel->setBackgroundColor(QColor(211, 211, 211));
  pullUpView_ = panel;
  pullUpView_->setGeometry(panelFrame(false));

  qrCodeImageView_ = new ui::ImageView(this);
  qrCodeImageView_->setBackgroundColor(Qt::white);
  // On a 375 by 667 screen the code sits at x 112, y 250 and ends at 400; the caption follows down
  // to 430, and the raised panel starts at 460.
  qrCodeImageView_->setGeometry((w - kQRSize) / 2, h - 267 - kQRSize, kQRSize, kQRSize);
  // Taps on the code and its caption fall through to the backdrop and so close the sheet.
  qrCodeImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  qrLabel_ = new ui::Label(this);
  qrLabel_->setBackgroundColor(Qt::white);
  qrLabel_->setTextColor(Qt::black);
  qrLabel_->setAlignment(Qt::AlignHCenter);
  qrLabel_->setText(QStringLiteral("QRCode"));
  qrLabel_->setGeometry(qrCodeImageView_->x(), h - 267, kQRSize, 30);
  qrLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto toggle = [this](const char* title, int tag) {
    auto* button = new ui::Button(pullUpView_);
    button->setBackgroundColor(Qt::white);
    button->setBackgroundColor(Qt::white, ui::Button::Highlighted);
    button->setTitle(platform::Strings::get(title));
    button->setTitleColor(Qt::black, ui::Button::Normal);
    button->setTitleColor(Qt::red, ui::Button::Selected);
    // clickButton() tells the toggles apart by this property.
    button->setProperty("tag", tag);
    connect(button, &QAbstractButton::clicked, this, [this, button] { clickButton(button); });
    return button;
  };
  shareDevBtn_ = toggle(kShareDevTitle, kShareDevTag);
  // With w 375 this button covers x 0 to 185 and the other starts at 188, leaving a 2 wide strip
  // of the grey panel as a divider.
  shareDevBtn_->setGeometry(0, 0, w / 2 - 1, 50);
  shareDevBtn_->setBorder(2, Qt::red);
  shareDevBtn_->setSelected(true);
  shareVideoBtn_ = toggle(kShareVideoTitle, kShareVideoTag);
  shareVideoBtn_->setGeometry(w / 2 + 1, 0, w - (w / 2 + 1), 50);
  shareVideoBtn_->setBorder(0, Qt::red);

  auto* cancel = new ui::Button(pullUpView_);
  cancel->setBackgroundColor(Qt::white);
  cancel->setTitle(platform::Strings::get("ConfigViewLanguage12"));
  cancel->setTitleColor(Qt::black);
  cancel->setGeometry(0, kPanelHeight - 50, w, 50);
  connect(cancel, &QAbstractButton::clicked, this, [this] { clickCancelButton(); });

  shareCollectionView_ = new ui::CollectionView(shareLineLayout(), pullUpView_);
  shareCollectionView_->setBackgroundColor(Qt::white);
  shareCollectionView_->registerCell(ShareCollectionViewCell::getString(),
                                     [] { return new ShareCollectionViewCell; });
  shareCollectionView_->setDataSource(this);
  shareCollectionView_->setDelegate(this);
  // Counting up from the 207 high panel, the row starts at 52, just under the 50 high toggles, and
  // ends at 152, 5 above the cancel button.
  shareCollectionView_->setGeometry(0, kPanelHeight - 50 - 5 - 100, w, 100);
  shareCollectionView_->reloadData();
}

// Hidden means placed directly below the sheet's bottom edge: with height 667 the panel's top
// moves between 667 and 460.
QRect ShareAlertView::panelFrame(bool shown) const {
  return QRect(0, shown ? height() - kPanelHeight : height(), width(), kPanelHeight);
}

ui::CollectionViewCell* ShareAlertView::cellForItem(ui::CollectionView* collection,
                                                    ui::IndexPath path) {
  const int item = path.row;
  auto* cell = static_cast<ShareCollectionViewCell*>(
      collection->dequeueReusableCell(ShareCollectionViewCell::getString()));
  // Cells are reused, so the index, the receiver and the content are set again each time.
  cell->setItem(item);
  cell->setDelegate(cellReceiver_);
  cell->refreshUIWithModel(iconDataSource_[size_t(item)]);
  return cell;
}

void ShareAlertView::didSelectItem(ui::CollectionView* collection, ui::IndexPath path) {
  collection->deselectItem(path);
  // A tap on the cell ends in the same handler as a tap on its icon button.
  clickShareButtonWithIndex(path.row);
}

QString ShareAlertView::base64EncoderWithString(const QString& text) {
  return account::MyHttpManneger::base64EncoderWithString(text);
}

void ShareAlertView::generateQRCodeWithModel(const devices::DeviceDetailsModel& model) {
  detailsModel_ = model;
  // The device toggle starts selected, so the first model given to a new sheet is drawn at once.
  if (shareDevBtn_->isSelected()) makeDeviceCode();
}

void ShareAlertView::showCode(const QString& text, const QString& caption) {
  // The picture is kept as well as shown, so what a target sends is what the user sees.
  shareImage_ = onboarding::QRCodeGenerator::generateQRCoreImageWithQRCoreString(text, kQRSize);
  qrCodeImageView_->setImage(ui::Image(shareImage_));
  qrLabel_->setText(caption);
}

void ShareAlertView::makeDeviceCode() {
  showCode(base64EncoderWithString(detailsModel_.uuid), platform::Strings::get(kShareDevTitle));
}

void ShareAlertView::makeVideoCode() {
  showCode(detailsModel_.url, platform::Strings::get(kShareVideoTitle));
}

void ShareAlertView::clickButton(ui::Button* button) {
  // A null button or one without the property gives 0, which matches neither tag, so nothing
  // changes.
  const int tag = button ? button->property("tag").toInt() : 0;
  if (tag == kShareDevTag) {
    shareDevBtn_->setSelected(true);
    shareDevBtn_->setBorder(2, Qt::red);
    shareVideoBtn_->setSelected(false);
    shareVideoBtn_->setBorder(0, Qt::red);
    makeDeviceCode();
  } else if (tag == kShareVideoTag) {
    shareVideoBtn_->setSelected(true);
    shareVideoBtn_->setBorder(2, Qt::red);
    shareDevBtn_->setSelected(false);
    shareDevBtn_->setBorder(0, Qt::red);
    makeVideoCode();
  }
}

void ShareAlertView::clickCancelButton() { hiddenView(); }

void ShareAlertView::clickShareButtonWithIndex(int index) {
  static const int kScenes[] = {account::WXSceneSession, account::WXSceneTimeline,
                                account::WXSceneFavorite};
  // An unknown index or a code not yet made sends nothing, but the sheet closes all the same.
  if (index >= 0 && index < 3 && !shareImage_.isNull())
    shareQRCodeWithImage(shareImage_, kScenes[index]);
  hiddenView();
}

void ShareAlertView::shareQRCodeWithImage(const QImage& image, int scene) {
  QByteArray png;
  // The buffer writes straight into png, so the picture is encoded in memory without a temporary
  // file.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  account::SendMessageToWXReq req;
  // Marks the message as media rather than text; the same PNG bytes serve as thumbnail and full
  // image.
  req.bText = false;
  req.message.thumbData = png;
  req.message.mediaObject.imageData = png;
  req.scene = scene;
  account::WeChatApi::shared().sendReq(req);
}

void ShareAlertView::showCompletion(std::function<void()> completion) {
  // Set before the animation starts, so a hide still finishing sees it and leaves the sheet in the
  // window.
  isShow_ = true;
  ui::Window* window = ui::Window::keyWindow();
  if (!window) return;
  window->addOverlay(this);
  show();
  raise();
  ui::animateLook(backdrop_, {0, 1}, {1, 1}, kAnimationMs);
  ui::animateFrame(pullUpView_, panelFrame(true), kAnimationMs,
                   [this, completion = std::move(completion)](bool finished) {
                     // The caller hears back only if the slide ran to its end and the sheet was
                     // not told to hide meanwhile.
                     if (finished && completion && isShow_) completion();
                   });
}

void ShareAlertView::hiddenView() {
  isShow_ = false;
  // The delegate is told before the slide down starts, while the sheet is still visible.
  delegate_.call([](ShareAlertViewDelegate& d) { d.shareAlertViewRemoveFromSubView(); });
  ui::animateLook(backdrop_, {1, 1}, {0, 1}, kAnimationMs);
  ui::animateFrame(pullUpView_, panelFrame(false), kAnimationMs, [this](bool finished) {
    // An interrupted slide, or a sheet shown again during it, must stay up.
    if (!finished || isShow_) return;
    // A sheet whose parent is the window is removed through it; with another parent or none,
    // hiding the widget is enough.
    if (auto* window = qobject_cast<ui::Window*>(parentWidget()))
      window->removeOverlay(this);
    else
      QWidget::hide();
  });
}

}  // namespace sharing
