#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "devices/icon_model.h"
#include "platform/ui/collection_view.h"
#include "platform/weak_delegate.h"

namespace ui {
class Button;
}

namespace sharing {

class ShareViewDelegate {
 public:
  virtual ~ShareViewDelegate() = default;
  virtual void clickShareButtonWithShareType(int /*type*/) {}
  virtual void clickShareViewCancelButton() {}
};

// A plain icon sheet: a dimmed backdrop, a line of three entries and a cancel button. It only
// reports the chosen entry or the cancel; its owner sizes, places and removes it.
class ShareView : public QWidget,
                  public ui::CollectionViewDataSource,
                  public ui::CollectionViewDelegate {
  Q_OBJECT

 public:
  ShareView();

  void setDelegate(std::weak_ptr<ShareViewDelegate> delegate) {
    delegate_.set(std::move(delegate));
  }
  void clickCancelButton();

  const std::vector<devices::IconModel>& iconDataSource() const { return iconDataSource_; }
  ui::CollectionView* shareCollectionView() const { return shareCollectionView_; }
  ui::Button* cancelButton() const { return cancelButton_; }
  QWidget* backdrop() const { return backdrop_; }

  int numberOfItems(ui::CollectionView*, int) override { return int(iconDataSource_.size()); }
  ui::CollectionViewCell* cellForItem(ui::CollectionView* collection, ui::IndexPath path) override;
  void didSelectItem(ui::CollectionView* collection, ui::IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();

  platform::WeakDelegate<ShareViewDelegate> delegate_;
  std::vector<devices::IconModel> iconDataSource_;
  QWidget* backdrop_ = nullptr;
  QWidget* plate_ = nullptr;
  ui::CollectionView* shareCollectionView_ = nullptr;
  ui::Button* cancelButton_ = nullptr;
};

}  // namespace sharing
