// The device list kept for when the cloud is out of reach is read back from the app data
// folder, where anything may have happened to it.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "devices/device_list_cache.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir home;
  static const QString path = [] {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    QDir().mkpath(QFileInfo(devices::DeviceListCache::path()).path());
    return devices::DeviceListCache::path();
  }();
  if (!writeInput(path, data, size)) return 0;
  if (const auto saved = devices::DeviceListCache::load(42)) {
    if (!saved->savedAt.isValid()) __builtin_trap();
    for (const auto& list : {saved->own, saved->shared})
      for (const auto& model : list) (void)model->getDictionaryFromSelf();
  }
  return 0;
}
