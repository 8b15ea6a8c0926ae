#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace devices {

// Objects kept as files "<key>.archiver" in Documents or a folder of it, written as a
// self-describing QVariant stream.
class QvLocalArchiverManager {
 public:
  static QvLocalArchiverManager& shareManager();

  // Makes the folder when it is missing.
  QString getArchiverPathWithKey(const QString& key, const QString& folder = {}) const;
  bool archiver(const QVariant& object, const QString& key, const QString& folder = {});
  std::optional<QVariant> unArchiverWithKey(const QString& key, const QString& folder = {}) const;
  // True when no file is left at the path.
  bool deleteArchiverWithKey(const QString& key, const QString& folder = {});
};

}  // namespace devices
