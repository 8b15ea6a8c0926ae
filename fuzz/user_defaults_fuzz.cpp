// The user-defaults file is read back from disk, where anything may have happened to it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "platform/dlog.h"
#include "platform/user_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath("defaults.json");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
  f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  f.close();
  platform::UserDefaults defaults(path);
  (void)defaults.string("username");
  (void)defaults.integer("user_id");
  (void)defaults.dictionary("device");
  return 0;
}
