#include "settings/firmware_version_model.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace settings {

namespace {

// A version text is two tokens split by one space; any other shape counts as two empty tokens.
std::array<QString, 2> tokens(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(' '));
  if (parts.size() != 2) return {};
  return {parts[0], parts[1]};
}

bool allDigits(QStringView s) {
  return !s.isEmpty() &&
         std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits of any length, without converting (a part may be longer than any integer).
int compareNumbers(QStringView a, QStringView b) {
  auto strip = [](QStringView s) {
    qsizetype i = 0;
    while (i + 1 < s.size() && s[i] == u'0') ++i;
    return s.mid(i);
  };
  a = strip(a);
  b = strip(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

int compareVersionTokens(const QString& a, const QString& b) {
  const QStringList pa = a.split(QLatin1Char('.'));
  const QStringList pb = b.split(QLatin1Char('.'));
  for (qsizetype i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    const int c =
        allDigits(pa[i]) && allDigits(pb[i]) ? compareNumbers(pa[i], pb[i]) : pa[i].compare(pb[i]);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (pa.size() == pb.size()) return 0;
  return pa.size() < pb.size() ? -1 : 1;
}

bool FirmwareVersionModel::updateOffered() const {
  const auto installed = tokens(oldVersion);
  const auto newest = tokens(version);
  return compareVersionTokens(installed[0], newest[0]) < 0 ||
         compareVersionTokens(installed[1], newest[1]) < 0;
}

}  // namespace settings
