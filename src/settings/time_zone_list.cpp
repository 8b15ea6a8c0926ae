/*
 * Reads the zone list from an XML resource, checks each id against Qt's zone database and offers a
 * name search and the current offset of a zone. It keeps no state, so a caller holds the entries
 * it read and passes them to each search.
 */
#include "settings/time_zone_list.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QXmlStreamReader>

#include "platform/dlog.h"
#include "platform/strings.h"

namespace settings {

QString TimeZoneList::path() {
  return QStringLiteral(":/") + platform::Strings::get("TimezonesFileName");
}

std::vector<TimeZoneEntry> TimeZoneList::read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    DLOG("time zone list %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
    return {};
  }
  // Taken once, so that all abbreviations belong to the same moment.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::vector<TimeZoneEntry> entries;
  QXmlStreamReader xml(file.readAll());
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() != QLatin1String("timezone")) continue;
    const QString id = xml.attributes().value("id").toString();
    const QString name = xml.attributes().value("name").toString();
    const QTimeZone zone(id.toUtf8());
    if (name.isEmpty() || !zone.isValid())
      DLOG("time zone list: left out id \"%s\" name \"%s\"", qUtf8Printable(id),
           qUtf8Printable(name));
    else
      entries.push_back({id, name, zone.abbreviation(now)});
  }
  if (xml.hasError()) {
    DLOG("time zone list %s broken: %s", qUtf8Printable(path), qUtf8Printable(xml.errorString()));
    // An error late in the file also drops the entries already read.
    return {};
  }
  return entries;
}

std::vector<TimeZoneEntry> TimeZoneList::search(const std::vector<TimeZoneEntry>& entries,
                                                const QString& text) {
  std::vector<TimeZoneEntry> found;
  // QString::contains("") is true for any string, so without this an empty search would return the
  // whole list.
  if (text.isEmpty()) return found;
  for (const auto& entry : entries)
    if (entry.name.contains(text, Qt::CaseInsensitive)) found.push_back(entry);
  return found;
}

qint64 TimeZoneList::offsetMinutesNow(const QString& id) {
  // Seconds to minutes: -12600 / 60 = -210.
  return QTimeZone(id.toUtf8()).offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
}

}  // namespace settings
