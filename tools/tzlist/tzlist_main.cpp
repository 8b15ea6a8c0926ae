// Writes the time zone list the settings ship (resources/timezones.xml) from the zone
// database Qt sees here: every "Area/Location" id of the continents and oceans, named
// "Location (Area)" with blanks for underscores, sorted by name.
//
//   tzlist [output file]     (standard output without one)

#include <QCoreApplication>
#include <QFile>
#include <QTimeZone>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QStringList kAreas = {"Africa",   "America",   "Antarctica", "Arctic", "Asia",
                            "Atlantic", "Australia", "Europe",     "Indian", "Pacific"};

struct Zone {
  QString id;
  QString name;
};

// "America/Argentina/Buenos_Aires" → "Buenos Aires (America/Argentina)".
QString displayName(const QString& id) {
  const int cut = int(id.lastIndexOf('/'));
  QString location = id.mid(cut + 1);
  QString area = id.left(cut);
  return location.replace('_', ' ') + " (" + area.replace('_', ' ') + ")";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<Zone> zones;
  for (const QByteArray& raw : QTimeZone::availableTimeZoneIds()) {
    const QString id = QString::fromUtf8(raw);
    const int slash = int(id.indexOf('/'));
    if (slash <= 0 || !kAreas.contains(id.left(slash))) continue;
    zones.push_back({id, displayName(id)});
  }
  std::sort(zones.begin(), zones.end(), [](const Zone& a, const Zone& b) {
    return a.name == b.name ? a.id < b.id : a.name < b.name;
  });

  QFile out;
  const bool toFile = argc > 1;
  if (toFile) out.setFileName(QString::fromLocal8Bit(argv[1]));
  if (!(toFile ? out.open(QIODevice::WriteOnly | QIODevice::Truncate)
               : out.open(stdout, QIODevice::WriteOnly))) {
    std::fprintf(stderr, "tzlist: cannot write %s\n", toFile ? argv[1] : "standard output");
    return 1;
  }
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement("timezones");
  for (const auto& zone : zones) {
    xml.writeEmptyElement("timezone");
    xml.writeAttribute("id", zone.id);
    xml.writeAttribute("name", zone.name);
  }
  xml.writeEndElement();
  xml.writeEndDocument();
  return 0;
}
