/*
 * Shows a drop-down menu over the key window and reports the chosen entry. The constructor
 * computes the whole geometry and loads the table, showMenuView adds the menu to the window and
 * unrolls it, and hideMenuView fades it and then takes it out. Each entry is a table section of
 * its own with a single row, so the section number serves as the entry's index everywhere, and the
 * section headers can act as separator lines.
 */
#include "popover_menu_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace devices {
namespace {

constexpr int kRowHeight = 44;
constexpr qreal kMaxHeight = 242;
constexpr int kTop = 64;  // under the navigation bar
constexpr int kAnimationMs = 300;

// An arrow pointing up from the panel's top: its base runs from 42.5 to 10 points in from the
// panel's right edge, its tip stands `tipAt` of the way along the base.
QPainterPath arrowPath(qreal panelWidth, qreal tipAt) {
  const qreal left = panelWidth - 42.5;
  const qreal right = panelWidth - 10;
  QPainterPath arrow;
  arrow.moveTo(left, 22.5);
  // For a panel 130 wide the base runs from 87.5 to 120, so a `tipAt` of 0.5 puts the tip at
  // 103.75.
  arrow.lineTo(left + (right - left) * tipAt, 4.9);
  arrow.lineTo(right, 22.5);
  arrow.closeSubpath();
  return arrow;
}

// The dimmed screen around the panel: a tap there closes the menu.
class Mask : public ui::View {
 public:
  Mask(QWidget* parent, PopoverMenuView* menu) : ui::View(parent), menu_(menu) {}

 protected:
  // Accepting the press makes this widget receive the matching release, where the decision to
  // close is taken.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    // A press dragged off the mask before release does not close the menu.
    if (rect().contains(event->position().toPoint())) menu_->hideMenuView();
  }

 private:
  PopoverMenuView* menu_;
};

}  // namespace

// The white panel: a rounded box below an arrow pointing up at the bar button.
class PopoverMenuView::Panel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal w = width();
    QPainterPath shape;
    // The box starts at 15.4, above the arrow's base at 22.5, so the two overlap and united()
    // joins them into one outline.
    shape.addRoundedRect(QRectF(0, 15.4, w, height() - 15.4), 5, 5);
    const QPainterPath arrow = arrowPath(w, 0.55);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(shape.united(arrow));
  }
  // Clicks on the arrow or the panel's edge end here instead of travelling up to the parent
  // widgets.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

PopoverMenuView::PopoverMenuView(std::vector<MenuTitleModel> titles) : titles_(std::move(titles)) {
  ui::Window* key = ui::Window::keyWindow();
  // The size is taken once, from the key window or, when there is none, from the style's screen
  // size. Mask and panel are placed from it here.
  resize(key ? key->size() : QSize(ui::Style::kScreenWidth, ui::Style::kScreenHeight));
  width_ = width();
  height_ = height();

  maskBackView_ = new Mask(this, this);
  maskBackView_->setGeometry(rect());
  maskBackView_->setBackgroundColor(QColor(0, 0, 0, 77));

  // At least 130 wide, and room for every title after its icon: no title is cut off.
  const QFontMetricsF metrics(ui::Style::systemFont(17));
  // Titles start 50 into their row, so adding 60 leaves 10 free on the right: a title 100 wide
  // makes the menu 160 wide.
  for (const auto& entry : titles_)
    menuW_ = std::max(menuW_, metrics.horizontalAdvance(entry.title) + 60);
  // The extra half row is the 22 left above the table for the arrow. Three entries give 154; five
  // give exactly the limit of 242, and with more the table has to scroll.
  menuH_ = std::min((titles_.size() + 0.5) * kRowHeight, kMaxHeight);

  // Rounding outward keeps the frame at least as wide as menuW_, so the room reserved for the
  // titles is not lost.
  const QRect frame = QRectF(width_ - menuW_ - 16, kTop, menuW_, menuH_).toAlignedRect();
  reveal_ = new QWidget(this);
  reveal_->setGeometry(frame);
  menuBackView_ = new Panel(reveal_);
  menuBackView_->setGeometry(0, 0, frame.width(), frame.height());

  tableView_ = new ui::TableView(ui::TableView::TableStyle::Plain, menuBackView_);
  tableView_->setGeometry(0, 22, frame.width(), std::max(0, frame.height() - 22));
  tableView_->setBackgroundColor(Qt::transparent);
  tableView_->setSeparatorsShown(false);
  tableView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tableView_->registerCell(MenuViewTableViewCell::getString(),
                           [] { return new MenuViewTableViewCell; });
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  // The table asks this object for its sections and cells, so the titles, the registered cell and
  // the data source must be in place before this call.
  tableView_->reloadData();
  QWidget::hide();
}

void PopoverMenuView::showMenuView() {
  ui::Window* key = ui::Window::keyWindow();
  if (!key) return;
  key->addOverlay(this);
  ui::animateLook(maskBackView_, {0, 1}, {1, 1}, kAnimationMs);
  // The full height comes from menuH_, not from the current height, which an unfinished earlier
  // unrolling may have left too small.
  const QRect full = reveal_->geometry().adjusted(0, 0, 0, int(menuH_) - reveal_->height());
  // Only the clipping parent shrinks to zero height and grows back. The panel inside keeps its
  // size, so the table is not laid out again at each step.
  reveal_->setGeometry(full.adjusted(0, 0, 0, -full.height()));
  ui::animateFrame(reveal_, full, kAnimationMs);
}

void PopoverMenuView::hideMenuView() {
  ui::animateLook(this, {1, 1}, {0, 1}, kAnimationMs, [this](bool finished) {
    // The overlay is removed only after the fade has run to its end; an interrupted fade leaves
    // the menu in the window.
    if (!finished) return;
    if (auto* window = qobject_cast<ui::Window*>(parentWidget())) window->removeOverlay(this);
  });
}

// The tip is centred here, at 0.5, whereas the panel paints its own at 0.55.
QPainterPath PopoverMenuView::getArrowShapeLayer() const { return arrowPath(menuW_, 0.5); }

int PopoverMenuView::numberOfSections(ui::TableView*) { return int(titles_.size()); }

int PopoverMenuView::numberOfRows(ui::TableView*, int) { return 1; }

ui::TableViewCell* PopoverMenuView::cellForRow(ui::TableView* table, ui::IndexPath path) {
  // The cast holds because the factory registered under this identifier creates only
  // MenuViewTableViewCell.
  auto* cell = static_cast<MenuViewTableViewCell*>(
      table->dequeueReusableCell(MenuViewTableViewCell::getString()));
  cell->refreshUIWithModel(titles_[path.section]);
  return cell;
}

int PopoverMenuView::heightForRow(ui::TableView*, ui::IndexPath) { return kRowHeight; }

// The first section has no header, so the lines of height 1 appear only between entries.
int PopoverMenuView::heightForHeader(ui::TableView*, int section) { return section == 0 ? 0 : 1; }

int PopoverMenuView::heightForFooter(ui::TableView*, int) { return 0; }

QWidget* PopoverMenuView::viewForHeader(ui::TableView*, int section) {
  if (section == 0) return nullptr;
  auto* line = new ui::View;
  line->setBackgroundColor(ui::Style::separator());
  return line;
}

// Closing has already begun when the delegate is called, but the menu is still in the window, as
// hideMenuView only starts the fade.
void PopoverMenuView::didSelectRow(ui::TableView* table, ui::IndexPath path) {
  table->deselectRow(path);
  hideMenuView();
  if (auto delegate = delegate_.lock()) delegate->didSelectedMenuItem(path.section);
}

}  // namespace devices
