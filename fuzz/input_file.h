// Puts a fuzz input where the code under test reads a file back from disk.
#pragma once

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

inline bool writeInput(const QString& path, const uint8_t* data, size_t size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
         static_cast<qint64>(size);
}
