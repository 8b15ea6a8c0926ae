/*
 * Builds the record of one function button from three parallel tables, for title key, icon and
 * selected icon. An entry's place in each table is its type minus one, so the tables must keep the
 * same order.
 */
#include "live/lvb_button_model.h"

#include <array>

#include "platform/strings.h"

namespace live {

LVBButtonModelPtr LVBButtonModel::modelWithType(uint32_t type) {
  static const std::array<const char*, 5> titleKeys = {"LiveViewLanguage26", "LiveViewLanguage27",
                                                       "LiveViewLanguage23", "LiveViewLanguage21",
                                                       "LiveViewLanguage22"};
  static const std::array<const char*, 5> images = {"Live_rec_n", "Live_tp_n", "intercom_n",
                                                    "transfer_n", "lock_n"};
  static const std::array<const char*, 5> selectedImages = {"Live_rec_s", "Live_tp_s", "intercom_h",
                                                            "transfer_h", "lock_h"};
  auto model = std::make_shared<LVBButtonModel>();
  // Unsigned wrap-around lets one test catch both bad ends: type 0 becomes 4294967295 and type 6
  // becomes 5, while type 5 gives 4, the last entry.
  const size_t index = type - 1;
  if (index >= titleKeys.size()) return model;
  model->imageName = QString::fromLatin1(images[index]);
  model->selectedImageName = QString::fromLatin1(selectedImages[index]);
  model->title = platform::Strings::get(titleKeys[index]).toUpper();
  model->buttonType = type;
  return model;
}

}  // namespace live
