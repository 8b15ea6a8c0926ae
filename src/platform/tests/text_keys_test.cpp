/*
 * Reads the app's sources and language files as data and checks that foreign text is kept out of
 * the code and that each key in use has a text in each language. The first check passes the
 * sources through literalsOf() and isForeignText(); the second compares the keys from
 * keysInSources() with the tables from languageFiles(). Sources in tests and testing folders are
 * left out of both. The root folder is compiled in, so the source tree has to be present when the
 * tests run.
 */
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
#include <vector>

namespace {

const QString kSourceDir = QStringLiteral(PORCHLIGHT_SOURCE_DIR);

struct LanguageFile {
  QString name;
  QJsonObject texts;
};

// Failures are recorded with EXPECT, as ASSERT cannot be used in a function that returns a value.
// A file that does not parse is still returned, with no texts, so its keys are reported missing
// too.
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
  // Takes a backslash together with the character after it, so an escaped quote does not end the
  // literal. Newlines are excluded, which keeps a stray quote from pairing with one on a later
  // line.
  static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
  static const QRegularExpression tableShaped(QStringLiteral(R"(^[A-Za-z]+Language\d+$)"));
  // Catches a key that no language file holds and that has no table shape; neither of the other
  // two rules would notice it.
  static const QRegularExpression handedToTable(
      QStringLiteral(R"re(Strings::get\(\s*(?:QStringLiteral\()?"([^"\\\n]+)")re"));
  // Gathered from all the files, so a key that one language lacks is still recognised through
  // another.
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

std::vector<QString> appSources() {
  std::vector<QString> paths;
  QDirIterator it(kSourceDir + QStringLiteral("/src"),
                  {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!path.contains(QStringLiteral("/tests/")) && !path.contains(QStringLiteral("/testing/")))
      paths.push_back(path);
  }
  // The iterator promises no order; sorting keeps the report the same from run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

struct Literal {
  int line;
  QString text;
  QString before;  // the code before it on its statement, comments left out
};

// The string literals of C++ code, raw ones included, with the code that leads up to each.
std::vector<Literal> literalsOf(const QString& code) {
  std::vector<Literal> found;
  QString before;
  int line = 1;
  for (qsizetype i = 0; i < code.size();) {
    const QChar c = code[i];
    const QStringView rest = QStringView(code).mid(i);
    if (c == u'\n') ++line;
    if (rest.startsWith(u"//")) {
      // Stops on the newline itself, not past it, so that the next turn counts the line.
      i = code.indexOf(u'\n', i);
      if (i < 0) break;
      continue;
    }
    if (rest.startsWith(u"/*")) {
      const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
      // The jump below passes over the comment's newlines, so they are counted here. With no end
      // found, the rest of the code is counted and the scan stops.
      line += int(QStringView(code).mid(i, end < 0 ? -1 : end - i).count(u'\n'));
      if (end < 0) break;
      i = end + 2;
      continue;
    }
    // Taken for the start of a character literal, it would swallow the code up to the next
    // apostrophe.
    if (c == u'\'' && i > 0 && code[i - 1].isDigit()) {  // a digit separator: 1'000
      ++i;
      continue;
    }
    if (c == u'\'') {
      // The search starts behind the first character, or behind an escaped pair, so that '\'' ends
      // at its third apostrophe. Skipping the whole literal also keeps '"' from opening a string.
      const qsizetype end = code.indexOf(u'\'', i + (rest.startsWith(u"'\\") ? 3 : 2));
      i = end < 0 ? code.size() : end + 1;
      continue;
    }
    if (c == u'R' && rest.startsWith(u"R\"")) {
      const qsizetype open = code.indexOf(u'(', i);
      // Built from the delimiter between the quote and the parenthesis: R"x( ends at )x", and with
      // no delimiter at )". Quotes inside the raw text therefore do not end it.
      const QString close = u')' + code.mid(i + 2, open - i - 2) + u'"';
      const qsizetype end = code.indexOf(close, open);
      const QString text = code.mid(open + 1, end - open - 1);
      found.push_back({line, text, before});
      line += int(text.count(u'\n'));
      i = end + close.size();
      continue;
    }
    if (c == u'"') {
      // Steps two characters over a backslash, so the text keeps its escapes as written and an
      // escaped quote stays inside.
      qsizetype j = i + 1;
      while (j < code.size() && code[j] != u'"') j += code[j] == u'\\' ? 2 : 1;
      found.push_back({line, code.mid(i + 1, j - i - 1), before});
      i = j + 1;
      continue;
    }
    if (c == u';' || c == u'{' || c == u'}')
      before.clear();
    else if (!c.isSpace())
      before.append(c);
    ++i;
  }
  return found;
}

// Words a user reads, as opposed to log lines, asset names and lone symbols (a check mark):
// letters together with a character beyond ASCII.
bool isForeignText(const Literal& literal) {
  // Tied to the end of the code before the literal, so just the first argument is excused. A
  // second argument of DLOG has "DLOG(," before it and is still checked.
  static const QRegularExpression notShown(
      QStringLiteral(R"re((?:DLOG|printf|::named)\((?:QStringLiteral\(|QString::fromUtf8\()?$)re"));
  const QString& t = literal.text;
  const bool beyondAscii =
      std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 127; });
  const bool letters = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); });
  return beyondAscii && letters && !notShown.match(literal.before).hasMatch();
}

TEST(TextKeys, NoTextTheAppShowsIsWrittenOutInTheCode) {
  // The scan itself: what it must find, and what it must leave.
  const auto sample = literalsOf(
      QStringLiteral("label->setText(QStringLiteral(\"没有\")); // \"注释\"\n"
                     "DLOG(\"销毁了 %d\", n); /* \"块\" */ x = ui::Image::named(\"群组\");\n"
                     "b->setTitle(QStringLiteral(\"√\")); n = 1'000; s = R\"(Café)\"; c = '\"';"));
  std::vector<std::pair<int, QString>> flagged;
  for (const Literal& l : sample)
    if (isForeignText(l)) flagged.push_back({l.line, l.text});
  ASSERT_EQ(flagged, (std::vector<std::pair<int, QString>>{{1, QStringLiteral("没有")},
                                                           {3, QStringLiteral("Café")}}));

  // Collected over all the sources and reported once, so a single run lists each place to change.
  QStringList written;
  for (const QString& path : appSources()) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    for (const Literal& l : literalsOf(QString::fromUtf8(file.readAll())))
      if (isForeignText(l))
        written << QStringLiteral("%1:%2: \"%3\"")
                       .arg(QDir(kSourceDir).relativeFilePath(path))
                       .arg(l.line)
                       .arg(l.text);
  }
  EXPECT_TRUE(written.isEmpty()) << "texts to put in the string tables:\n"
                                 << written.join(u'\n').toStdString();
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
      // An absent key gives an undefined value, which is no string, so absent, wrongly typed and
      // blank texts all count as missing.
      const QJsonValue text = f.texts.value(key);
      if (!text.isString() || text.toString().trimmed().isEmpty()) missing.append(key);
    }
    // A QSet has no fixed order; sorting makes the message repeatable.
    missing.sort();
    EXPECT_TRUE(missing.isEmpty())
        << f.name.toStdString() << " has no text for " << missing.join(u' ').toStdString();
  }
}

}  // namespace
