#include "platform/crash_reporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <boost/stacktrace.hpp>
#include <csignal>
#include <cstring>
#include <map>
#include <vector>

#include "platform/dlog.h"
#include "platform/own_files.h"

namespace platform {
namespace {

constexpr const char* kDumpName = "crash.dump";
constexpr const char* kMapsName = "crash.maps";
constexpr const char* kReportName = "crash-report.txt";
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The dump holds the return addresses of at most a few hundred frames; the memory map copy a
// line per mapping, a few hundred kilobytes for the app.
constexpr qint64 kMaxDumpBytes = 64 * 1024;
constexpr qint64 kMaxMapsBytes = 8 * 1024 * 1024;

// Set once at install; the handler may only read them.
char dumpPath[4096];
char mapsPath[4096];

void copyMemoryMap() {
  const int in = ::open("/proc/self/maps", O_RDONLY);
  const int out = ::open(mapsPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char buffer[4096];
  ssize_t n = 0;
  while (in >= 0 && out >= 0 && (n = ::read(in, buffer, sizeof buffer)) > 0) {
    if (::write(out, buffer, static_cast<size_t>(n)) != n) break;
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
}

void onFatalSignal(int signal) {
  // Async-signal-safe only: open, read, write, close and the stack walk made for this.
  copyMemoryMap();
  boost::stacktrace::safe_dump_to(dumpPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

struct Mapping {
  quint64 start = 0;
  quint64 end = 0;
  quint64 offset = 0;
  QString path;
};

std::vector<Mapping> readMaps(const QString& path) {
  std::vector<Mapping> maps;
  const OwnFiles::Read file = OwnFiles::read(path, kMaxMapsBytes);
  if (file.fault != OwnFiles::Read::Fault::None && file.fault != OwnFiles::Read::Fault::Missing)
    DLOG("crash reporter: %s not read: %s", qPrintable(path), qPrintable(file.reason));
  for (const QByteArray& line : file.bytes.split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || !fields[5].startsWith('/')) continue;
    const QList<QByteArray> range = fields[0].split('-');
    if (range.size() != 2) continue;
    maps.push_back({range[0].toULongLong(nullptr, 16), range[1].toULongLong(nullptr, 16),
                    fields[2].toULongLong(nullptr, 16), QString::fromUtf8(fields[5])});
  }
  return maps;
}

// Where `m`'s module starts in memory: addr2line reads addresses from there. A module's file
// offsets match its addresses only where the linker laid them out alike (GNU ld does, lld not).
quint64 loadBase(const std::vector<Mapping>& maps, const Mapping& m) {
  for (const auto& first : maps) {
    if (first.path == m.path && first.offset == 0) return first.start;
  }
  return m.start - m.offset;
}

// "function at file:line" for each offset in one module, by addr2line.
QStringList describe(const QString& module, const QStringList& offsets) {
  QProcess addr2line;
  addr2line.start("addr2line", QStringList{"-f", "-C", "-e", module} + offsets);
  QStringList lines;
  if (addr2line.waitForFinished(10000))
    lines = QString::fromUtf8(addr2line.readAllStandardOutput()).split('\n');
  QStringList out;
  for (int i = 0; i < offsets.size(); ++i) {
    const QString function = 2 * i < lines.size() ? lines[2 * i] : QStringLiteral("??");
    const QString where = 2 * i + 1 < lines.size() ? lines[2 * i + 1] : QStringLiteral("??");
    out << function + " at " + where;
  }
  return out;
}

}  // namespace

void CrashReporter::start(const QString& folder) {
  reportPrevious(folder);
  install(folder);
}

void CrashReporter::install(const QString& folder) {
  OwnFiles::makeFolder(folder);
  const QByteArray dump = QDir(folder).filePath(kDumpName).toLocal8Bit();
  const QByteArray maps = QDir(folder).filePath(kMapsName).toLocal8Bit();
  if (size_t(dump.size()) >= sizeof dumpPath || size_t(maps.size()) >= sizeof mapsPath) {
    DLOG("crash reporter: folder path too long, not installed");
    return;
  }
  std::strcpy(dumpPath, dump.constData());
  std::strcpy(mapsPath, maps.constData());
  // Its own stack, so that a stack overflow can still be reported.
  static std::vector<char> altStack(64 * 1024);
  stack_t stack{};
  stack.ss_sp = altStack.data();
  stack.ss_size = altStack.size();
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

QString CrashReporter::reportPrevious(const QString& folder) {
  const QDir dir(folder);
  const QString dumpFile = dir.filePath(kDumpName);
  const OwnFiles::Read dump = OwnFiles::read(dumpFile, kMaxDumpBytes);
  if (dump.fault == OwnFiles::Read::Fault::Missing) return {};
  if (dump.fault != OwnFiles::Read::Fault::None) {
    DLOG("crash reporter: %s not read: %s", qPrintable(dumpFile), qPrintable(dump.reason));
    QFile::remove(dumpFile);
    QFile::remove(dir.filePath(kMapsName));
    return {};
  }
  const auto trace =
      boost::stacktrace::stacktrace::from_dump(dump.bytes.constData(), size_t(dump.bytes.size()));
  const auto maps = readMaps(dir.filePath(kMapsName));

  // Frames grouped by module, so that each module is read once.
  std::map<QString, QStringList> offsetsByModule;
  std::vector<std::pair<QString, int>> frameAt;  // module and index into its offsets
  for (const auto& frame : trace) {
    // A return address points past its call, at times into the next function: look up the
    // call itself.
    const auto address = reinterpret_cast<quint64>(frame.address()) - 1;
    QString module;
    QString offset = "0x" + QString::number(address, 16);
    for (const auto& m : maps) {
      if (address < m.start || address >= m.end) continue;
      module = m.path;
      offset = "0x" + QString::number(address - loadBase(maps, m), 16);
      break;
    }
    auto& offsets = offsetsByModule[module];
    frameAt.emplace_back(module, int(offsets.size()));
    offsets << offset;
  }
  std::map<QString, QStringList> described;
  for (const auto& [module, offsets] : offsetsByModule)
    described[module] = module.isEmpty() ? QStringList() : describe(module, offsets);

  QString report = QStringLiteral("The last run ended on a fatal signal. Its stack:\n");
  for (size_t i = 0; i < frameAt.size(); ++i) {
    const auto& [module, index] = frameAt[i];
    const QString offset = offsetsByModule[module][index];
    const QString text = module.isEmpty() ? QStringLiteral("??") : described[module][index];
    report += QStringLiteral("#%1 %2 (%3+%4)\n")
                  .arg(i)
                  .arg(text, module.isEmpty() ? QStringLiteral("?") : module, offset);
  }
  QSaveFile out(dir.filePath(kReportName));
  if (out.open(QIODevice::WriteOnly) && out.setPermissions(OwnFiles::kFileMode)) {
    out.write(report.toUtf8());
    out.commit();
  }
  DLOG("crash reporter: %s(also in %s)", qPrintable(report), qPrintable(dir.filePath(kReportName)));
  QFile::remove(dumpFile);
  QFile::remove(dir.filePath(kMapsName));
  return report;
}

}  // namespace platform
