#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

#include "platform/ui/table_view.h"
#include "platform/ui/view.h"
#include "platform/weak_delegate.h"

class SelectMaskViewDelegate {
 public:
  virtual ~SelectMaskViewDelegate() = default;
  // The index of the chosen title in the list the pop-up was made with.
  virtual void didSelectedMenuItem(qint64 /*index*/) {}
};

// An action list that rises from the lower edge of its host over a dimmed mask: one row per
// title, a gap, and a cancel row. A title reports its index and hides the list; the cancel row
// and a tap on the mask only hide it. The host adds it over the area the list should rise over;
// it stays hidden, letting touches through, while no list is up. From the moment it shows, as it
// rises, its first title has the keys; the host's Escape hides it.
class SelectMaskView : public QWidget,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 50;
  static constexpr int kGap = 10;
  static constexpr int kAnimationMs = 300;

  explicit SelectMaskView(const QStringList& titles, QWidget* parent = nullptr);

  void setDelegate(std::weak_ptr<SelectMaskViewDelegate> delegate) { delegate_.set(delegate); }
  void showMenuView();
  void hideMenuView();
  void clickTap();

  // 50 points per title and for the cancel row, plus the gap.
  double tableViewH() const { return tableViewH_; }
  ui::TableView* tableView() const { return tableView_; }
  ui::View* maskView() const { return maskView_; }
  const QStringList& dataSource() const { return dataSource_; }
  // The list is up, or rising.
  bool isMenuShown() const { return menuShown_; }

  int numberOfSections(ui::TableView*) override { return 2; }
  int numberOfRows(ui::TableView*, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView*, ui::IndexPath) override { return kRowHeight; }
  int heightForHeader(ui::TableView*, int section) override { return section == 0 ? 0 : kGap; }
  int heightForFooter(ui::TableView*, int) override { return 0; }
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInitWithTitles(const QStringList& titles);
  QRect tableFrame(bool up) const;

  platform::WeakDelegate<SelectMaskViewDelegate> delegate_;
  QStringList dataSource_;
  double tableViewH_ = 0;
  ui::View* maskView_ = nullptr;
  ui::TableView* tableView_ = nullptr;
  bool menuShown_ = false;
  int generation_ = 0;  // counts shows, so an older slide-down cannot undo a newer show
};
