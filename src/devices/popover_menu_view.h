#pragma once

#include <QPainterPath>
#include <QWidget>
#include <memory>
#include <vector>

#include "menu_view_table_view_cell.h"
#include "platform/ui/table_view.h"

namespace ui {
class View;
}  // namespace ui

namespace devices {

class PopoverMenuViewDelegate {
 public:
  virtual ~PopoverMenuViewDelegate() = default;
  virtual void didSelectedMenuItem(int /*index*/) {}
};

// A drop-down menu under the navigation bar's right end: a white panel with an arrow pointing
// up, one row per entry, over a dimmed screen. A tap outside the panel or on an entry closes
// it; the entry's position goes to the delegate. The caller keeps the menu; while it shows, the
// key window holds it as an overlay.
class PopoverMenuView : public QWidget,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate {
  Q_OBJECT

 public:
  explicit PopoverMenuView(std::vector<MenuTitleModel> titles);

  void showMenuView();
  void hideMenuView();
  void setDelegate(std::weak_ptr<PopoverMenuViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  qreal menuW() const { return menuW_; }
  qreal menuH() const { return menuH_; }
  QWidget* menuBackView() const { return menuBackView_; }
  ui::TableView* tableView() const { return tableView_; }
  ui::View* maskBackView() const { return maskBackView_; }
  // The panel's arrow alone, as wide and as high, with its tip over the middle of its base;
  // in the panel's coordinates, painted white as the panel is.
  QPainterPath getArrowShapeLayer() const;

  // ui::TableViewDataSource, ui::TableViewDelegate
  int numberOfSections(ui::TableView* table) override;
  int numberOfRows(ui::TableView* table, int section) override;
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForRow(ui::TableView* table, ui::IndexPath path) override;
  int heightForHeader(ui::TableView* table, int section) override;
  int heightForFooter(ui::TableView* table, int section) override;
  QWidget* viewForHeader(ui::TableView* table, int section) override;
  void didSelectRow(ui::TableView* table, ui::IndexPath path) override;

 private:
  class Panel;

  std::vector<MenuTitleModel> titles_;
  std::weak_ptr<PopoverMenuViewDelegate> delegate_;
  qreal menuW_ = 130;
  qreal menuH_ = 0;
  qreal width_ = 0;
  qreal height_ = 0;
  ui::View* maskBackView_;
  QWidget* reveal_;  // clips the panel while it drops down
  QWidget* menuBackView_;
  ui::TableView* tableView_;
};

}  // namespace devices
