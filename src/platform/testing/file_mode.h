#pragma once

#include <sys/stat.h>

#include <QFile>
#include <QString>

namespace platform::testing {

// The permission bits of what `path` names (a link followed), or 0 when nothing is there.
inline mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace platform::testing
