#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <vector>

#include "event_list_collection_view_cell1.h"
#include "events/device_event_model.h"
#include "platform/ui/collection_view.h"

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QPropertyAnimation;
class SelectMaskView;
class TipsAlertView;

namespace ui {
class FocusRingView;
class Label;
class LongPressGestureRecognizer;
class ViewController;
}  // namespace ui

namespace media_library {

class ShowEventImageViewDelegate {
 public:
  virtual ~ShowEventImageViewDelegate() = default;
  // Where page `indexPath`'s picture flies back to, in the host view's coordinates.
  virtual QRect getCurrentImageViewFrameWithIndexPath(const std::optional<ui::IndexPath>&) {
    return {};
  }
  virtual void eventImageViewWillHide() {}
  virtual void eventImageViewDidHide() {}
  virtual void eventImageViewDidShow() {}
};

// The snapshots full screen: a black backdrop under a strip that pages through the events, a
// position counter and a long-press menu to share or save the page's picture. It is one stop for
// the keys: Left and Right (Page Up and Page Down) turn a page, the Menu key and Shift+F10 raise
// the menu.
//
// The window stays portrait; for landscape the content layer turns. Widgets cannot turn, so the
// layer is one proxy in a graphics view filling this view, and the proxy's rotation animates.
class ShowEventImageView : public QWidget,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegate,
                           public EventListCollectionViewCellDelegate {
  Q_OBJECT

 public:
  enum Idiom { Phone = 0, Pad = 1 };
  // The device kind the share sheet is shown for (a pad shows it as a popover).
  static void setInterfaceIdiom(Idiom idiom);

  ShowEventImageView();
  ~ShowEventImageView() override;

  void setDelegate(ShowEventImageViewDelegate* delegate) { delegate_ = delegate; }
  void setCurViewController(std::weak_ptr<ui::ViewController> controller) {
    curViewController_ = std::move(controller);
  }

  void showimage(const QImage& image, const QRect& rect, qint64 startIndex,
                 const std::vector<events::DeviceEventModelPtr>& models, QWidget* superView);
  void hide();
  // The page `step` pages on from the one shown (the arrow keys), within the first and last.
  void turnPage(int step);
  // The share and save menu, as a long press raises it.
  void showMenu();
  void updateViewWithDeviceOrientation(qint64 orientation);
  void updateViewFrame(const QRect& frame);
  void didSelectedMenuItem(qint64 item);
  void saveImageWithSuccess(bool success);
  void showTips(const QString& text);

  bool isShowing() const { return isShowing_; }
  bool isHiddening() const { return isHiddening_; }
  qint64 selectedIndex() const { return selectedIndex_; }
  qint64 curDevOrientation() const { return curDevOrientation_; }
  double itemWidth() const { return itemWidth_; }
  double screenWidth() const { return screenWidth_; }
  double screenHeight() const { return screenHeight_; }
  ui::CollectionView* imageCollectionView() const { return strip_; }
  ui::Label* countLabel() const { return countLabel_; }
  SelectMaskView* selectMaskView() const { return menu_; }
  TipsAlertView* tipsAlertView() const { return tips_; }
  QWidget* backView() const { return backView_; }
  QWidget* subBackView() const { return subBackView_; }
  QGraphicsProxyWidget* contentLayer() const { return proxy_; }
  // The page cell of `item` while it is on screen.
  EventListCollectionViewCell1* cellAt(qint64 item) const;

  int numberOfItems(ui::CollectionView*, int) override { return int(dataSource_.size()); }
  ui::CollectionViewCell* cellForItem(ui::CollectionView* view, ui::IndexPath path) override;
  QRect didClickSingleTapWithIndex(qint64 index) override;
  void didClickSingleTap() override;

 signals:
  // The page counter moved (tests).
  void pageChanged(qint64 selectedIndex);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Listeners;
  void scrollViewDidScroll();
  void scrollViewDidEndScrolling();
  void updateCounter();
  void layoutContent();
  void relayoutStrip();

  ShowEventImageViewDelegate* delegate_ = nullptr;
  std::weak_ptr<ui::ViewController> curViewController_;
  std::shared_ptr<Listeners> listeners_;
  double screenWidth_;
  double screenHeight_;
  double itemWidth_;
  qint64 curDevOrientation_ = 1;
  QRect startFrame_;
  qint64 startIndex_ = 0;
  qint64 selectedIndex_ = 0;
  bool isShowing_ = false;
  bool isHiddening_ = false;
  bool isLandscaping_ = false;
  bool holdingPages_ = false;
  std::vector<events::DeviceEventModelPtr> dataSource_;
  QWidget* backView_;
  QGraphicsView* graphicsView_;
  QGraphicsScene* scene_;
  QWidget* subBackView_;
  QGraphicsProxyWidget* proxy_ = nullptr;
  ui::CollectionView* strip_;
  ui::Label* countLabel_;
  SelectMaskView* menu_;
  TipsAlertView* tips_;
  ui::FocusRingView* ring_;
  QPointer<QPropertyAnimation> turn_;
};

}  // namespace media_library
