#pragma once

#include <QString>
#include <QVariantMap>
#include <cstdint>

// The dictionary of a remote or VoIP push, read field by field. A field of the wrong JSON type
// reads as absent: a number where a text belongs, an "aps" that is no dictionary.
class PushPayload {
 public:
  explicit PushPayload(QVariantMap values) : values_(std::move(values)) {}

  // "type" as a number or numeric text; absent or unreadable reads 0.
  int64_t type() const;
  QString uid() const { return text(values_, "uid"); }
  QString guid() const { return text(values_, "guid"); }
  QString device() const { return text(values_, "device"); }
  QString other() const { return text(values_, "other"); }
  QString info() const { return text(values_, "info"); }
  // Inside "aps", cut as a peer's names and messages are (platform/bounded_text.h).
  QString apsName() const;
  QString apsMessage() const;
  QString apsAlert() const;

  const QVariantMap& values() const { return values_; }

 private:
  static QString text(const QVariantMap& map, const char* key);
  QString apsText(const char* key) const;

  QVariantMap values_;
};
