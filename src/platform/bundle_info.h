#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// What the application bundle says about itself: its name, the name users see, its version
// and the names of its icon pictures (the last is the largest). The build writes the app's
// own from the project's name and version.
struct BundleInfo {
  QString name;
  QString displayName;  // empty when the bundle gives none
  QString version;
  QStringList iconFiles;

  static const BundleInfo& main();
};

}  // namespace platform
