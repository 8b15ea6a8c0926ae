#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/ui/table_view.h"

namespace live {

// The live view's function buttons; the value is also the button's tag.
enum LiveFuncButtonType : uint32_t {
  LiveFuncButtonTypeRecord = 1,
  LiveFuncButtonTypeSnapshot = 2,
  LiveFuncButtonTypeIntercom = 3,
  LiveFuncButtonTypeTransfer = 4,
  LiveFuncButtonTypeUnlock = 5,
};

// The record of one function button, shared by the function panel and the button strip.
class LVBButtonModel {
 public:
  QString imageName;
  QString selectedImageName;
  QString title;  // localised and upper-cased
  bool selected = false;
  uint32_t buttonType = 0;
  // Where the button strip shows the record; its row is the grid item.
  ui::IndexPath cellIndexPath;

  // The record of the button of `type` (1 to 5), unselected; any other type gives an empty
  // record of type 0, which the button strip shows as an empty slot.
  static std::shared_ptr<LVBButtonModel> modelWithType(uint32_t type);
};

using LVBButtonModelPtr = std::shared_ptr<LVBButtonModel>;

}  // namespace live
