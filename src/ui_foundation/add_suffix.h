#pragma once

#include <QString>

// "clip" with "mp4" gives "clip.mp4"; an empty suffix leaves the trailing point.
inline QString addSuffix(const QString& name, const QString& suffix) { return name + '.' + suffix; }
