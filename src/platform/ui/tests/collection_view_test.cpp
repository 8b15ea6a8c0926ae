/*
 * Checks the flow layout's arithmetic on its own, then a collection view that shows a grid through
 * it. Grid serves as data source and delegate: it makes a cell or header only when the view has
 * none to reuse, and it records what was made, ended and selected. The tests scroll, reload or tap
 * and compare those records with what the view reports. After a change to the grid's items the
 * view learns of it through reloadData().
 */
#include "platform/ui/collection_view.h"

#include <gtest/gtest.h>

#include <QTest>
#include <set>

#include "platform/testing/wait.h"
#include "platform/testing/window_mouse.h"

namespace {

using ui::CollectionViewFlowLayout;
using ui::IndexPath;
using Kind = ui::LayoutAttributes::Kind;

// A header that follows the offset: the grid must ask its layout again on every scroll.
class FollowingLayout : public CollectionViewFlowLayout {
 public:
  // Adds a header for section 0 at the current offset to what the flow layout returns, whatever
  // rectangle was asked for. A view that kept an earlier answer would leave that header behind
  // when it scrolls.
  std::vector<ui::LayoutAttributes> layoutAttributesForElementsInRect(
      const QRectF& rect) const override {
    auto elements = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    const double y = collectionView()->contentOffset().y();
    elements.push_back({Kind::Header, 0, 0, QRectF(0, y, 375, 30), 1});
    return elements;
  }
};

// Sections of clips as the library shows them: 30-point headers, two columns.
struct Grid : ui::CollectionViewDataSource, ui::CollectionViewDelegate {
  // An empty section in the middle and one far longer than the screen, 203 items together.
  std::vector<int> items{3, 0, 200};
  int madeCells = 0, madeHeaders = 0;
  std::set<IndexPath> ended;
  std::vector<IndexPath> selected;
  int numberOfSections(ui::CollectionView*) override { return int(items.size()); }
  int numberOfItems(ui::CollectionView*, int section) override { return items[size_t(section)]; }
  ui::CollectionViewCell* cellForItem(ui::CollectionView* view, IndexPath path) override {
    // Null means nothing has been set aside under this identifier. The counter then tells how many
    // cells exist in all, and a low count shows reuse.
    auto* cell = view->dequeueReusableCell("clip");
    if (!cell) {
      ++madeCells;
      cell = new ui::CollectionViewCell("clip");
    }
    // Set on reused cells too, which still carry the name of the item they showed before.
    cell->setObjectName(QString("%1.%2").arg(path.section).arg(path.row));
    return cell;
  }
  ui::CollectionReusableView* viewForHeader(ui::CollectionView* view, int section) override {
    auto* header = view->dequeueReusableHeader("day");
    if (!header) {
      ++madeHeaders;
      header = new ui::CollectionReusableView("day");
    }
    header->setObjectName(QString("day %1").arg(section));
    return header;
  }
  void didEndDisplayingCell(ui::CollectionView*, ui::CollectionViewCell*, IndexPath p) override {
    ended.insert(p);
  }
  void didSelectItem(ui::CollectionView*, IndexPath p) override { selected.push_back(p); }
};

std::unique_ptr<CollectionViewFlowLayout> clipLayout(
    std::unique_ptr<CollectionViewFlowLayout> layout =
        std::make_unique<CollectionViewFlowLayout>()) {
  // Two columns fill the width exactly: 20 + 157.5 + 20 + 157.5 + 20 = 375. The caller may pass in
  // a subclass to get the same measures with other behaviour.
  layout->itemSize = QSizeF(157.5, 118.125);
  layout->headerReferenceSize = QSizeF(375, 30);
  layout->minimumLineSpacing = 10;
  layout->minimumInteritemSpacing = 20;
  layout->sectionInset = QMarginsF(20, 10, 20, 10);
  return layout;
}

TEST(CollectionViewFlowLayout, PlacesSectionsHeadersAndLines) {
  auto layout = clipLayout();
  // The first cell starts at 30 + 10 = 40, below the header and top inset. The second column is at
  // 20 + 157.5 + 20 = 197.5, and the second line at 40 + 118.125 + 10 = 168.125.
  layout->prepareLayout({3, 0, 2}, QSizeF(375, 667));
  struct Case {
    Kind kind;
    int section, item;
    QRectF frame;
  } cases[] = {
      {Kind::Header, 0, 0, QRectF(0, 0, 375, 30)},
      {Kind::Cell, 0, 0, QRectF(20, 40, 157.5, 118.125)},
      {Kind::Cell, 0, 1, QRectF(197.5, 40, 157.5, 118.125)},
      {Kind::Cell, 0, 2, QRectF(20, 168.125, 157.5, 118.125)},
      // Two lines end at 286.25, the inset adds 10; an empty section is its header and insets.
      {Kind::Header, 1, 0, QRectF(0, 296.25, 375, 30)},
      {Kind::Header, 2, 0, QRectF(0, 346.25, 375, 30)},
      {Kind::Cell, 2, 1, QRectF(197.5, 386.25, 157.5, 118.125)},
  };
  for (const auto& c : cases) {
    const auto e = c.kind == Kind::Header ? layout->layoutAttributesForHeader(c.section)
                                          : layout->layoutAttributesForItem(c.section, c.item);
    ASSERT_TRUE(e) << c.section << "." << c.item;
    EXPECT_EQ(e->frame, c.frame) << c.section << "." << c.item;
  }
  // The last line starts at 386.25, is 118.125 high and is followed by the bottom inset of 10.
  EXPECT_EQ(layout->collectionViewContentSize(), QSizeF(375, 514.375));
  // An item in an empty section and a section past the last give an empty result, not a zero
  // frame.
  EXPECT_FALSE(layout->layoutAttributesForItem(1, 0));
  EXPECT_FALSE(layout->layoutAttributesForHeader(3));
  // Only what meets the rectangle.
  const auto shown = layout->layoutAttributesForElementsInRect(QRectF(0, 290, 375, 60));
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].section, 1);
  EXPECT_EQ(shown[1].section, 2);
}

TEST(CollectionViewFlowLayout, HorizontalPagesSitSideBySide) {
  CollectionViewFlowLayout layout;
  layout.scrollDirection = CollectionViewFlowLayout::ScrollDirection::Horizontal;
  // An item as high as the view leaves room for one in each column, so scrolling sideways goes
  // page by page.
  layout.itemSize = QSizeF(395, 667);
  layout.minimumLineSpacing = 0;
  layout.minimumInteritemSpacing = 0;
  layout.prepareLayout({10}, QSizeF(395, 667));
  EXPECT_EQ(layout.layoutAttributesForItem(0, 4)->frame, QRectF(4 * 395, 0, 395, 667));
  EXPECT_EQ(layout.collectionViewContentSize(), QSizeF(3950, 667));
}

class CollectionView : public ::testing::Test {
 protected:
  // The data source and delegate are set before reloadData(), which asks them for the counts and
  // cells. Calling this again replaces the former view.
  void open(std::unique_ptr<CollectionViewFlowLayout> layout) {
    view = std::make_unique<ui::CollectionView>(std::move(layout));
    view->setDataSource(&grid);
    view->setDelegate(&grid);
    view->resize(375, 667);
    view->show();
    view->reloadData();
  }
  // The view keeps a plain pointer to the grid. Declared first, the grid outlives the view.
  Grid grid;
  std::unique_ptr<ui::CollectionView> view;
};

TEST_F(CollectionView, ReusesWhatScrollsAwayInEitherDirection) {
  open(clipLayout());
  ASSERT_NE(view->cellForItem({0, 0}), nullptr);
  // The layout's 157.5 by 118.125 becomes whole pixels in the widget.
  EXPECT_EQ(view->cellForItem({0, 0})->geometry(), QRect(20, 40, 158, 118));
  EXPECT_EQ(view->headerForSection(1)->objectName(), "day 1");
  for (int y = 0; y <= 8000; y += 300) view->setContentOffset(QPoint(0, y));
  // The way back ends at offset 200, not 0. Clip 0.0 ends at about 158, above the visible top, so
  // finding it below also shows that the view keeps cells a little beyond its edge.
  for (int y = 8000; y >= 0; y -= 300) view->setContentOffset(QPoint(0, y));
  // A screen's worth of cells with the overdraw on both sides (under 7 lines of 128 points)
  // serves 203 items.
  EXPECT_LE(grid.madeCells, 16);
  EXPECT_LE(grid.madeHeaders, 3);
  EXPECT_TRUE(grid.ended.contains(IndexPath{2, 100}));
  EXPECT_EQ(view->cellForItem({0, 0})->objectName(), "0.0");
  EXPECT_EQ(view->cellForItem({2, 100}), nullptr);
}

TEST_F(CollectionView, AsksItsLayoutAgainOnEveryScroll) {
  open(clipLayout(std::make_unique<FollowingLayout>()));
  for (int y : {400, 1200, 700}) {
    view->setContentOffset(QPoint(0, y));
    ASSERT_NE(view->headerForSection(0), nullptr);
    EXPECT_EQ(view->headerForSection(0)->y(), y);
    // Above the cells it covers.
    const auto children = view->contentView()->children();
    EXPECT_EQ(children.indexOf(view->headerForSection(0)),
              children.lastIndexOf(view->headerForSection(0)));
    // Qt paints siblings in the order of the children list, so the last one is on top.
    EXPECT_EQ(qobject_cast<QWidget*>(children.last()), view->headerForSection(0));
  }
}

TEST_F(CollectionView, ReloadSetsEveryShownCellAside) {
  open(clipLayout());
  const int made = grid.madeCells;
  grid.items = {1};
  view->reloadData();
  // Item 0.2 no longer exists after the reload, yet the delegate still hears that its cell went
  // away.
  EXPECT_TRUE(grid.ended.contains(IndexPath{0, 2}));
  EXPECT_EQ(grid.madeCells, made) << "the set-aside cells are reused";
  ASSERT_NE(view->cellForItem({0, 0}), nullptr);
  EXPECT_TRUE(view->cellForItem({0, 0})->isVisible());
  EXPECT_EQ(view->cellForItem({0, 1}), nullptr);
}

TEST_F(CollectionView, ATapSelectsItsItemAndADragDoesNot) {
  namespace mouse = platform::testing::window_mouse;
  std::vector<QPoint> dragUp;
  for (int i = 1; i <= 20; ++i) dragUp.push_back(QPoint(0, -10 * i));
  struct Case {
    const char* name;
    std::vector<QPoint> moves;  // from the press, in turn
    bool selects;
  } cases[] = {
      {"still", {}, true},
      {"a tremble within the slop", {{3, 2}, {5, 4}}, true},
      {"out of the slop and back", {{40, 0}, {0, 0}}, false},
      {"a drag up the grid", dragUp, false},
  };
  for (const auto& c : cases) {
    // The old view goes before the grid it points at is overwritten, and each case starts without
    // a selection or scroll offset from the one before.
    view.reset();
    grid = Grid();
    open(clipLayout());
    // Starts at about y 386 in a view 667 high, so it is on screen without scrolling.
    QWidget* cell = view->cellForItem({2, 1});
    ASSERT_NE(cell, nullptr) << c.name;
    const QPoint at = cell->rect().center();
    // Input arrives over time, as from a finger: the loop runs between the events.
    mouse::press(cell, at);
    platform::testing::fingerPause(16);
    // The moves count from the press, not from one another. The third case therefore ends exactly
    // where it began and still must not select: leaving the slop once is enough.
    for (QPoint by : c.moves) {
      mouse::move(cell, at + by, 16);
      platform::testing::fingerPause(16);
    }
    mouse::release(cell, at + (c.moves.empty() ? QPoint() : c.moves.back()), 16);
    if (c.selects) {
      ASSERT_TRUE(platform::testing::waitUntil([&] { return !grid.selected.empty(); })) << c.name;
      EXPECT_EQ(grid.selected, (std::vector<IndexPath>{{2, 1}})) << c.name;
      EXPECT_EQ(view->indexPathForSelectedItem(), (IndexPath{2, 1})) << c.name;
      EXPECT_TRUE(view->cellForItem({2, 1})->isSelected()) << c.name;
    } else {
      // The scroller hands a press on in the next turn of the loop; many turns pass here.
      platform::testing::quietFor(100);
      EXPECT_TRUE(grid.selected.empty()) << c.name;
      EXPECT_FALSE(view->indexPathForSelectedItem()) << c.name;
    }
  }
}

TEST_F(CollectionView, SelectionFollowsTheItemThroughReuseAndReload) {
  open(clipLayout());
  view->selectItem({0, 1});
  EXPECT_TRUE(view->cellForItem({0, 1})->isSelected());
  view->setContentOffset(QPoint(0, 8000));
  EXPECT_EQ(view->cellForItem({0, 1}), nullptr);
  // Some of these cells may be the very one that showed the selected item, so the selected look
  // must be cleared on reuse.
  for (IndexPath p : view->indexPathsForVisibleItems())
    EXPECT_FALSE(view->cellForItem(p)->isSelected()) << "a reused cell comes back unselected";
  view->setContentOffset(QPoint(0, 0));
  // The selection is kept by item and is put back on whichever cell now shows it.
  EXPECT_TRUE(view->cellForItem({0, 1})->isSelected());
  view->deselectItem({0, 1});
  EXPECT_FALSE(view->indexPathForSelectedItem());
  EXPECT_FALSE(view->cellForItem({0, 1})->isSelected());

  view->selectItem({2, 5});
  // Section 2 shrinks to rows 0 to 3, so the selected row 5 is gone and the reload has to drop the
  // selection.
  grid.items = {3, 0, 4};
  view->reloadData();
  EXPECT_FALSE(view->indexPathForSelectedItem()) << "the item is gone";
  // Section 1 is empty, so the call has no effect.
  view->selectItem({1, 0});
  EXPECT_FALSE(view->indexPathForSelectedItem()) << "no such item";
}

}  // namespace
