/*
 * Reads the registration key from the config on each call, with a built-in fallback.
 */
#include "account/register_model.h"

#include "platform/config.h"

namespace account {

QString RegisterModel::apikey() const {
  return QString::fromStdString(
      platform::Config::get().text("apikey", "5f0e91f5f82cb2c1731a7881097bfb4b"));
}

}  // namespace account
