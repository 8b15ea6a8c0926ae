#pragma once

#include <QMarginsF>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

namespace media_library {

// One element of a grid's layout: a cell or a section header.
struct LayoutAttributes {
  enum class Kind { Cell, Header };
  Kind kind = Kind::Cell;
  int section = 0;
  int item = 0;
  QRectF frame;
  int zIndex = 0;
};

// The sticky day headers: each header stays at the top of the visible grid while its section's
// cells scroll beneath it, and the next section's header pushes it away.
class QvCollectionViewFlowLayout {
 public:
  // What the plain flow layout answers.
  struct Flow {
    std::function<int(int section)> numberOfItems;
    std::function<LayoutAttributes(int section, int item)> item;
    std::function<std::optional<LayoutAttributes>(int section)> header;
    QMarginsF sectionInset;
  };

  // The plain layout's elements in a rectangle, with the headers of sections that have cells
  // there added and every header pinned for the grid's vertical offset.
  static std::vector<LayoutAttributes> pin(std::vector<LayoutAttributes> elements, const Flow& flow,
                                           double contentOffsetY, double navHeight);
};

}  // namespace media_library
