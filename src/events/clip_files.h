#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace events {

// The clip folder (the recordings folder the live view records into): an event's finished
// clip "<name>.mp4" or "<name>.mov", and while it is fetched its partial "<name>.quorvel", which
// holds the clip's first bytes and only grows. Every call looks at the folder afresh; the
// lookups never create it.
class ClipFiles {
 public:
  static QString folder();

  // The finished clip: mp4 before mov.
  static std::optional<QString> getLocalVideoPathWithFileName(const QString& name);
  // A file of exactly this name.
  static std::optional<QString> getRECVideoPathWithFileName(const QString& fileName);
  // The file "<name>.<type>".
  static std::optional<QString> getRECVideoPathWithFileName(const QString& name,
                                                            const QString& type);
  // Every entry's name, unsorted; nothing when the folder is missing.
  static std::optional<QStringList> getLocalRecVideoFileNames();
  // Removes the file of this exact name, else "<name>.mp4", else "<name>.mov": the first that
  // exists, with its thumbnail. True when none exists.
  static bool deleteRecVideoFileWithFileName(const QString& name);

  // The partial's path, created empty and the user's alone (with the folder) when missing;
  // nothing when that fails or something other than a file stands in its place.
  static std::optional<QString> getDownloadFilePathWithFileName(const QString& name);
  // The partial's size, creating it empty when missing: what a request resumes from.
  static uint64_t getDownloadFileOffetWithFileName(const QString& name);
  static uint64_t getFileOffetWithFilePath(const QString& path);
  // Drops the partial.
  static void removeDownloadFile(const QString& name);
  // Renames the partial into "<name>.<type>" in one step, replacing an older clip of that
  // name, and its thumbnail, only once the new one is in place.
  static bool saveReceiveDataWithFileName(const QString& name, const QString& type);
  // Where the finished clip "<name>.<type>" goes, with the folder made and whatever stood there
  // (and its thumbnail) removed; nothing when the folder cannot be made.
  static std::optional<QString> getSaveFilePathWithFileName(const QString& name,
                                                            const QString& type);
  // A whole clip held in memory as "<name>.<type>", the user's alone, in one step: written to
  // a temporary file that then takes the name, so an older clip stays whole until it is
  // replaced and no half-written clip ever bears the name.
  static bool writeDataToFile(const QString& name, const QString& type, const QByteArray& data);
};

}  // namespace events
