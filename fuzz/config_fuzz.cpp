// The config file is read at start from the user's config folder.
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "input_file.h"
#include "platform/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const QString path = QDir(dir.path()).filePath("config.json");
  if (!writeInput(path, data, size)) return 0;
  const platform::ConfigValues values = platform::Config::load(path);
  (void)values.text(platform::kHelpUrlKey, platform::kDefaultHelpUrl);
  for (const auto& entry : values.extra) (void)values.text(entry.first);
  return 0;
}
