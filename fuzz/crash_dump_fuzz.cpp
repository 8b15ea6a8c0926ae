// The crash reporter reads back what a crashed run left: the stack dump and the copy of its
// memory map, both files of any bytes by the time the next start reads them. The input is the
// dump's length (2 bytes, little-endian), the dump, then the map.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "input_file.h"
#include "platform/crash_reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  if (size < 2) return 0;
  const size_t dumpSize = std::min<size_t>(size - 2, data[0] | data[1] << 8);
  const QDir folder(dir.path());
  if (!writeInput(folder.filePath("crash.dump"), data + 2, dumpSize) ||
      !writeInput(folder.filePath("crash.maps"), data + 2 + dumpSize, size - 2 - dumpSize))
    return 0;
  const QString report = platform::CrashReporter::reportPrevious(dir.path());
  if (report.isEmpty() || QFile::exists(folder.filePath("crash.dump"))) __builtin_trap();
  return 0;
}
