#pragma once

#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/weak_delegate.h"

namespace account {

class OtherLoginViewDelegate {
 public:
  virtual ~OtherLoginViewDelegate() = default;
  virtual void didClickOtherLoginButtonWithTag(int64_t /*tag*/) {}
};

class OtherLoginCollectionViewCellDelegate {
 public:
  virtual ~OtherLoginCollectionViewCellDelegate() = default;
  virtual void didClickAppIconButtonWithItem(int64_t /*item*/) {}
};

// One icon of the row: a button filling the cell.
class OtherLoginCollectionViewCell : public QWidget {
  Q_OBJECT

 public:
  explicit OtherLoginCollectionViewCell(QWidget* parent = nullptr);

  void setNormalImage(const ui::Image& image);
  void setHighLightImage(const ui::Image& image);
  void setItem(int64_t item) { item_ = item; }
  int64_t item() const { return item_; }
  void setDelegate(OtherLoginCollectionViewCellDelegate* delegate) { delegate_ = delegate; }
  ui::Button* selectButton() const { return selectButton_; }
  void clickSelectButton();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::Button* selectButton_;
  OtherLoginCollectionViewCellDelegate* delegate_ = nullptr;
  int64_t item_ = 0;
};

// The row at the bottom of the sign-in screen: a caption between two rules and, below it, the
// icons of the other sign-in methods, 50 points square and 30 apart, centred on the screen
// width. A tap reports the icon's position.
class OtherLoginView : public QWidget, public OtherLoginCollectionViewCellDelegate {
  Q_OBJECT

 public:
  static constexpr int kIconSide = 50;
  static constexpr int kIconGap = 30;

  OtherLoginView(const QStringList& imageNames, const QStringList& selectImageNames,
                 QWidget* parent = nullptr);

  void setDelegate(std::weak_ptr<OtherLoginViewDelegate> delegate) { delegate_.set(delegate); }
  const QStringList& imageNames() const { return imageNames_; }
  const std::vector<OtherLoginCollectionViewCell*>& cells() const { return cells_; }
  // Left and right inset of the icons within the screen width (never below 0).
  static int sideInset(int screenWidth, int count);

  void didClickAppIconButtonWithItem(int64_t item) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();
  void layoutParts();

  QStringList imageNames_;
  QStringList selectImageNames_;
  platform::WeakDelegate<OtherLoginViewDelegate> delegate_;
  ui::Label* caption_ = nullptr;
  QWidget* leftRule_ = nullptr;
  QWidget* rightRule_ = nullptr;
  QScrollArea* collectionView_ = nullptr;
  QWidget* row_ = nullptr;
  std::vector<OtherLoginCollectionViewCell*> cells_;
};

}  // namespace account
