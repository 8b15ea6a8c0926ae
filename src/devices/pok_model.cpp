/*
 * Walks a JSON object once, trying setValueForUndefinedKey only for members that setValueForKey
 * refuses.
 */
#include "pok_model.h"

namespace devices {

void PokModel::setValuesForKeysWithDictionary(const QJsonObject& dictionary) {
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    if (!setValueForKey(it.key(), it.value())) setValueForUndefinedKey(it.key(), it.value());
  }
}

}  // namespace devices
