#pragma once

#include <QHash>
#include <QList>
#include <memory>
#include <optional>

#include "live/lvb_button_model.h"
#include "live/lvb_ctrl_collection_view_cell.h"
#include "platform/ui/view.h"
#include "platform/weak_delegate.h"

namespace ui {
class ScrollView;
}

namespace live {

class LiveViewButtonControlViewDelegate {
 public:
  virtual ~LiveViewButtonControlViewDelegate() = default;
  virtual void didSelectedItemWithType(uint32_t /*type*/, bool /*status*/,
                                       ui::IndexPath /*cellIndexPath*/) {}
};

// A grid of function buttons, three to a row of 80 points, each an icon with its caption. A
// tap toggles the record and talk buttons and reports the button's type, its state after the
// tap and its place to the delegate. Main thread only.
class LiveViewButtonControlView : public ui::View, public LVBCtrlCollectionViewCellDelegate {
  Q_OBJECT

 public:
  static constexpr int kItemHeight = 80;
  static constexpr int kLineSpacing = 10;
  static constexpr int kSectionInset = 20;  // above the first row and below the last

  explicit LiveViewButtonControlView(QWidget* parent = nullptr);
  // The strip with these records.
  explicit LiveViewButtonControlView(const QList<LVBButtonModelPtr>& array,
                                     QWidget* parent = nullptr);

  void setDelegate(std::weak_ptr<LiveViewButtonControlViewDelegate> delegate) {
    delegate_.set(std::move(delegate));
  }
  // Shows these records instead.
  void updateLVBtnCtrlViewWithArray(const QList<LVBButtonModelPtr>& array);

  const QList<LVBButtonModelPtr>& dataSource() const { return dataSource_; }
  ui::ScrollView* collectionView() const { return collectionView_; }
  int numberOfItemsInSection(int section) const;
  // The cell shown for an item, or null.
  LVBCtrlCollectionViewCell* cellForItemAtIndexPath(ui::IndexPath indexPath) const;

  void didClickButtonWithIndexPath(std::optional<ui::IndexPath> indexPath) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();
  void reloadData();
  // Places the cells: rows of as many items as fit, spread over the width.
  void layoutCells();
  double itemWidth() const;

  platform::WeakDelegate<LiveViewButtonControlViewDelegate> delegate_;
  QList<LVBButtonModelPtr> dataSource_;
  ui::ScrollView* collectionView_;
  QList<LVBCtrlCollectionViewCell*> cells_;
};

}  // namespace live
