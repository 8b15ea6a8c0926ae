#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

const QString kSourceDir = QStringLiteral(PORCHLIGHT_SOURCE_DIR);

struct LanguageFile {
  QString name;
  QJsonObject texts;
};

std::vector<LanguageFile> languageFiles() {
  std::vector<LanguageFile> files;
  const QDir dir(kSourceDir + QStringLiteral("/resources/strings"));
  for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_TRUE(doc.isObject()) << name.toStdString() << ": " << error.errorString().toStdString();
    files.push_back({name, doc.object()});
  }
  return files;
}

// The keys the app's own code names: every literal shaped like a table key ("LiveViewLanguage36"),
// every literal handed straight to the table, and every literal that some language file holds as
// a key ("AppName", "tips11").
QSet<QString> keysInSources(const std::vector<LanguageFile>& files) {
  static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
  static const QRegularExpression tableShaped(QStringLiteral(R"(^[A-Za-z]+Language\d+$)"));
  static const QRegularExpression handedToTable(
      QStringLiteral(R"re(Strings::get\(\s*(?:QStringLiteral\()?"([^"\\\n]+)")re"));
  QSet<QString> known;
  for (const auto& f : files)
    for (const QString& key : f.texts.keys()) known.insert(key);
  QSet<QString> used;
  QDirIterator it(kSourceDir + QStringLiteral("/src"),
                  {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains(QStringLiteral("/tests/")) || path.contains(QStringLiteral("/testing/")))
      continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << "cannot read " << path.toStdString();
      continue;
    }
    const QString code = QString::fromUtf8(file.readAll());
    for (auto m = literal.globalMatch(code); m.hasNext();) {
      const QString text = m.next().captured(1);
      if (tableShaped.match(text).hasMatch() || known.contains(text)) used.insert(text);
    }
    for (auto m = handedToTable.globalMatch(code); m.hasNext();) used.insert(m.next().captured(1));
  }
  return used;
}

TEST(TextKeys, EveryKeyTheCodeUsesHasATextInEveryLanguageFile) {
  const auto files = languageFiles();
  ASSERT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const auto& f) { return f.name == QStringLiteral("en.json"); }));
  QSet<QString> used = keysInSources(files);
  // The scan reaches the code: a key the live view names outright is among the ones it found.
  ASSERT_TRUE(used.contains(QStringLiteral("LiveViewLanguage36")));
  // Keys the code builds from a number ("HistoryViewLanguage" + n) are the English table's own.
  for (const auto& f : files)
    if (f.name == QStringLiteral("en.json"))
      for (const QString& key : f.texts.keys()) used.insert(key);
  for (const auto& f : files) {
    QStringList missing;
    for (const QString& key : used) {
      const QJsonValue text = f.texts.value(key);
      if (!text.isString() || text.toString().trimmed().isEmpty()) missing.append(key);
    }
    missing.sort();
    EXPECT_TRUE(missing.isEmpty())
        << f.name.toStdString() << " has no text for " << missing.join(u' ').toStdString();
  }
}

}  // namespace
