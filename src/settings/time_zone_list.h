#pragma once

#include <QString>
#include <vector>

namespace settings {

// One zone of the shipped list.
struct TimeZoneEntry {
  QString id;            // a zone id the zone database knows
  QString name;          // the display text, the only text a search looks at
  QString abbreviation;  // the zone's abbreviation now

  bool operator==(const TimeZoneEntry&) const = default;
};

// The time zone list shipped with the program, an XML file of "timezone" elements with "id"
// and "name" attributes.
class TimeZoneList {
 public:
  // The resource path of the list the string table names.
  static QString path();
  // Every entry in file order. Ids the zone database does not know and entries without a name
  // are left out; a missing or broken file gives an empty list. Both are logged.
  static std::vector<TimeZoneEntry> read(const QString& path);
  // The entries whose name holds `text` regardless of case, in list order; "" matches nothing.
  static std::vector<TimeZoneEntry> search(const std::vector<TimeZoneEntry>& entries,
                                           const QString& text);
  // Minutes east of UTC now, daylight time included, truncated toward zero.
  static qint64 offsetMinutesNow(const QString& id);
};

}  // namespace settings
