#pragma once

#include <QMarginsF>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/collection_view_layout.h"

namespace media_library {

using ui::LayoutAttributes;

// The sticky day headers: each header stays at the top of the visible grid while its section's
// cells scroll beneath it, and the next section's header pushes it away.
class QvCollectionViewFlowLayout : public ui::CollectionViewFlowLayout {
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

  std::vector<LayoutAttributes> layoutAttributesForElementsInRect(
      const QRectF& rect) const override;

  // How far below the top of the visible grid a header pins.
  double navHeight = 0;
};

}  // namespace media_library
