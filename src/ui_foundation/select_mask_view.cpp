#include "ui_foundation/select_mask_view.h"

#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/table_view_cell.h"
#include "ui_foundation/select_mask_view_table_view_cell.h"

SelectMaskView::SelectMaskView(const QStringList& titles, QWidget* parent) : QWidget(parent) {
  myInitWithTitles(titles);
}

void SelectMaskView::myInitWithTitles(const QStringList& titles) {
  dataSource_ = titles;
  tableViewH_ = double(float(titles.size() + 1) * kRowHeight + kGap);

  maskView_ = new ui::View(this);
  maskView_->setBackgroundColor(QColor(0, 0, 0, 153));
  new ui::TapGestureRecognizer(maskView_, [this](ui::GestureRecognizer&) { clickTap(); });

  tableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, this);
  tableView_->setBackgroundColor(QColor(128, 128, 128));
  tableView_->setBounces(false);
  tableView_->setSeparatorsShown(false);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->registerCell(SelectMaskViewTableViewCell::getString(),
                           [] { return new SelectMaskViewTableViewCell; });
  QWidget::hide();
}

QRect SelectMaskView::tableFrame(bool up) const {
  const int h = int(tableViewH_);
  return QRect(0, up ? height() - h : height(), width(), h);
}

void SelectMaskView::resizeEvent(QResizeEvent*) {
  maskView_->setGeometry(rect());
  ui::finishAnimations(tableView_);
  tableView_->setGeometry(tableFrame(menuShown_));
}

void SelectMaskView::showMenuView() {
  // The Menu key comes as a context menu and as a key: the second finds the list rising.
  if (menuShown_) return;
  ++generation_;
  menuShown_ = true;
  QWidget::show();
  ui::animateLook(maskView_, {0, 1}, {1, 1}, kAnimationMs);
  // Its first title has the keys from the start, as it rises: Enter takes it, Escape (the
  // host's) cancels, and no key reaches the screen behind. In a graphics scene the row takes
  // them only once shown there, so it is given them again when risen.
  const auto keysToFirst = [this] {
    if (ui::TableViewCell* first = tableView_->cellForRow({0, 0}); first && !first->hasFocus())
      first->setFocus(Qt::OtherFocusReason);
  };
  const int generation = generation_;
  ui::animateFrame(tableView_, tableFrame(true), kAnimationMs,
                   [this, generation, keysToFirst](bool) {
                     if (generation == generation_ && menuShown_) keysToFirst();
                   });
  keysToFirst();
}

void SelectMaskView::hideMenuView() {
  menuShown_ = false;
  const int generation = generation_;
  ui::animateFrame(tableView_, tableFrame(false), kAnimationMs, [this, generation](bool) {
    if (generation == generation_) QWidget::hide();
  });
}

void SelectMaskView::clickTap() { hideMenuView(); }

int SelectMaskView::numberOfRows(ui::TableView*, int section) {
  return section == 0 ? int(dataSource_.size()) : 1;
}

ui::TableViewCell* SelectMaskView::cellForRow(ui::TableView* table, ui::IndexPath path) {
  auto* cell = static_cast<SelectMaskViewTableViewCell*>(
      table->dequeueReusableCell(SelectMaskViewTableViewCell::getString()));
  if (path.section == 0) {
    cell->setTitle(dataSource_.value(path.row));
    cell->setIsSeparated(true);
  } else {
    cell->setTitle(platform::Strings::get("ConfigViewLanguage12"));
    cell->setIsSeparated(false);
  }
  return cell;
}

void SelectMaskView::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  hideMenuView();
  if (path.section != 1) {
    delegate_.call([&](SelectMaskViewDelegate& d) { d.didSelectedMenuItem(path.row); });
  }
}
