#include "recording_probe.h"

#include <QProcess>

namespace live::testing {

QStringList streamsOf(const QString& file) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("stream=codec_name"), QStringLiteral("-of"),
               QStringLiteral("csv=p=0"), file});
  probe.waitForFinished(30000);
  return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace live::testing
