/*
 * Works on paths through POSIX calls, so type, size and mode checks rest on what the system
 * reports at that moment. A read checks the path with stat, opens it without waiting and hands the
 * descriptor to readOpen, which checks again, because the entry can be replaced between the two
 * calls. The outcome travels as one value: the bytes with no fault, or a fault with no bytes.
 * Nothing is remembered between calls.
 */
#include "platform/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>

#include "platform/dlog.h"
#include "platform/strings.h"

namespace platform {
namespace {

using Fault = OwnFiles::Read::Fault;

OwnFiles::Read refused(Fault fault, const QString& reason) { return {fault, {}, reason}; }

OwnFiles::Read failedWith(int error) {
  // Nothing there, or a file where a folder on the way should be.
  return error == ENOENT || error == ENOTDIR ? refused(Fault::Missing, {})
                                             : refused(Fault::Unreadable, qt_error_string(error));
}

OwnFiles::Read notAFile() { return refused(Fault::NotAFile, Strings::get("FileNotRegular")); }

OwnFiles::Read tooLarge(qint64 limit) {
  return refused(Fault::TooLarge,
                 Strings::get("FileTooLarge").arg(QLocale::system().formattedDataSize(limit)));
}

// The caller keeps ownership of `fd` and closes it whatever comes back. Checks made here describe
// the opened file itself, which a rename can no longer swap.
OwnFiles::Read readOpen(int fd, qint64 limit) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failedWith(errno);
  if (!S_ISREG(st.st_mode)) return notAFile();
  if (st.st_size > limit) return tooLarge(limit);
  // One byte past the limit tells a file that grew since the look above.
  QByteArray bytes(std::min<qint64>(st.st_size, limit) + 1, Qt::Uninitialized);
  qint64 got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    // A signal that interrupts the read is no failure; the same piece is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failedWith(errno);
    if (n == 0) break;
    got += n;
    if (got > limit) return tooLarge(limit);
    // Only a file that grew gets here. With a limit of 100 and a first size of 10, the buffer goes
    // 11, 22, 44, 88, 101; a 101st byte is then refused above, before another resize.
    if (got == bytes.size()) bytes.resize(std::min(limit + 1, 2 * got));
  }
  // Drops the spare tail, which was never initialized.
  bytes.truncate(got);
  return {Fault::None, bytes, {}};
}

void tightenOne(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  // lstat looks at a link itself, so a link is left alone here rather than its target changed.
  if (::lstat(name.constData(), &st) != 0 || (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) ||
      (st.st_mode & 077) == 0)
    return;
  // Owner and special bits stay: 0755 becomes 0700 and 0644 becomes 0600.
  if (::chmod(name.constData(), st.st_mode & 07700) != 0)
    DLOG("cannot make %s private: %s", qPrintable(path), qPrintable(qt_error_string(errno)));
}

}  // namespace

OwnFiles::Read OwnFiles::read(const QString& path, qint64 limit) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return failedWith(errno);
  // Opening a device can do something of its own; a pipe would wait for a writer.
  if (!S_ISREG(st.st_mode)) return notAFile();
  // Without waiting, whatever took the file's place since the look above.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failedWith(errno);
  Read read = readOpen(fd, limit);
  ::close(fd);
  return read;
}

// The caller owns the descriptor returned and must close it.
int OwnFiles::openRegular(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool OwnFiles::makeFolder(const QString& path) {
  // A trailing slash has to go: for "a/b/" the parent would come out as "a/b", and mkpath would
  // then make the folder itself with the default mode.
  const QString folder = QDir::cleanPath(path);
  if (QFileInfo(folder).isDir()) return true;
  QDir().mkpath(QFileInfo(folder).absolutePath());
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0) return true;
  // Kept now, since the isDir check may overwrite errno. That check accepts a folder somebody else
  // made in the meantime.
  const int error = errno;
  if (QFileInfo(folder).isDir()) return true;
  DLOG("cannot make %s: %s", qPrintable(folder), qPrintable(qt_error_string(error)));
  return false;
}

bool OwnFiles::makePrivate(const QString& path) {
  if (::chmod(QFile::encodeName(path).constData(), 0600) == 0) return true;
  DLOG("cannot make %s private: %s", qPrintable(path), qPrintable(qt_error_string(errno)));
  return false;
}

void OwnFiles::tighten(const QString& root) {
  // The root itself may be a link to where the user moved the folder.
  const QString folder = QFileInfo(root).canonicalFilePath();
  // Empty when nothing exists at `root` or its link leads nowhere.
  if (folder.isEmpty()) return;
  tightenOne(folder);
  if (!QFileInfo(folder).isDir()) return;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) tightenOne(it.next());
}

}  // namespace platform
