#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// The files the app keeps for itself (settings, kept lists, recordings, pictures): its folders
// are the user's alone (0700) and so are its files (0600). By the next start anything may stand
// in a file's place, so one is read back only when it is a regular file of a bounded size.
class OwnFiles {
 public:
  static constexpr QFileDevice::Permissions kFileMode =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner;

  struct Read {
    enum class Fault { None, Missing, NotAFile, Unreadable, TooLarge };
    Fault fault = Fault::None;
    QByteArray bytes;
    // Why it was not read, in the user's words; empty for None and Missing.
    QString reason;
  };

  // The whole file when it is a regular file of at most `limit` bytes. A pipe or a device is
  // never read and nothing waits on it; a larger file is refused without reading it whole.
  static Read read(const QString& path, qint64 limit);
  // A descriptor open for reading (close-on-exec) when `path` is a regular file, opened without
  // waiting on whatever stands there; -1 otherwise. For readers that read in pieces (a clip).
  static int openRegular(const QString& path);

  // Makes the folder `path` (0700) and any missing folders above it; true when it is a folder.
  static bool makeFolder(const QString& path);
  // Gives the file at `path` the owner-only mode, for files made by code that takes no mode.
  static bool makePrivate(const QString& path);
  // Takes group and others' access from `root` and every folder and file under it (links are
  // not followed): folders and files made before they were made private.
  static void tighten(const QString& root);
};

}  // namespace platform
