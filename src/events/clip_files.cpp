/*
 * Finds, creates, replaces and deletes clips in the recordings folder. It keeps no state of its
 * own: the folder is the record, and the shared image cache holds thumbnails keyed by clip path. A
 * download gets its partial from getDownloadFilePathWithFileName(), resumes at that file's size,
 * and ends in saveReceiveDataWithFileName() or removeDownloadFile(). Whenever a clip is removed or
 * replaced here, its thumbnail is dropped too, but only after the file operation has succeeded.
 */
#include "clip_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

#include "image_cache/pok_image_cache.h"
#include "media/file_path_manager.h"
#include "platform/dlog.h"
#include "platform/own_files.h"
#include "ui_foundation/add_suffix.h"

namespace events {

namespace {

// Only joins the two parts; nothing is looked up or created.
QString inFolder(const QString& fileName) { return QDir(ClipFiles::folder()).filePath(fileName); }

QString partialName(const QString& name) { return name + ".quorvel"; }

// The thumbnail goes with the clip it was made of: a clip stored later at this path gets its own.
void forgetThumbnail(const QString& path) {
  PokImageCache::shareImageCache().removeImageForKey(path);
}

}  // namespace

QString ClipFiles::folder() { return media::FilePathManager::recordingsFolder(); }

std::optional<QString> ClipFiles::getLocalVideoPathWithFileName(const QString& name) {
  for (const char* type : {"mp4", "mov"}) {
    const QString path = inFolder(addSuffix(name, type));
    // isFile() passes over a folder that happens to bear the clip's name.
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}

std::optional<QString> ClipFiles::getRECVideoPathWithFileName(const QString& fileName) {
  const QString path = inFolder(fileName);
  // Any kind of entry counts here, a folder too, but a link that leads nowhere counts as missing.
  if (!QFileInfo::exists(path)) return std::nullopt;
  return path;
}

std::optional<QString> ClipFiles::getRECVideoPathWithFileName(const QString& name,
                                                              const QString& type) {
  return getRECVideoPathWithFileName(addSuffix(name, type));
}

std::optional<QStringList> ClipFiles::getLocalRecVideoFileNames() {
  QDir dir(folder());
  if (!dir.exists()) return std::nullopt;
  // Partials, hidden files and subfolders are listed as well, so a caller that wants only clips
  // has to filter.
  return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
}

bool ClipFiles::deleteRecVideoFileWithFileName(const QString& name) {
  for (const QString& candidate : {name, addSuffix(name, "mp4"), addSuffix(name, "mov")}) {
    QFile file(inFolder(candidate));
    if (!file.exists()) continue;
    const bool removed = file.remove();
    if (removed)
      forgetThumbnail(inFolder(candidate));
    else
      DLOG("delete %s: %s", qPrintable(candidate), qPrintable(file.errorString()));
    // The search ends at the first file found, even if removing it failed. With both "a.mp4" and
    // "a.mov" present, deleting "a" removes the mp4 and leaves the mov.
    return removed;
  }
  return true;
}

std::optional<QString> ClipFiles::getDownloadFilePathWithFileName(const QString& name) {
  if (!platform::OwnFiles::makeFolder(folder())) return std::nullopt;
  const QString path = inFolder(partialName(name));
  const QFileInfo info(path);
  // exists() follows links and is false for a dangling one, hence the separate test for a link.
  if (info.exists() || info.isSymLink()) {
    // Appended to only as a file of ours: a pipe in its place would hold the download for good.
    if (info.isFile() && !info.isSymLink()) return path;
    DLOG("the partial %s is not a file", qPrintable(path));
    return std::nullopt;
  }
  QFile file(path);
  // Opening for writing would empty an existing file, so this is reached only when nothing stands
  // at the path. The permissions are set before the first byte of the clip arrives.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(platform::OwnFiles::kFileMode)) {
    DLOG("create %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return std::nullopt;
  }
  return path;
}

// Asking for the offset can create the partial. A partial of 4096 bytes gives 4096; 0 means either
// an empty partial or none that could be made.
uint64_t ClipFiles::getDownloadFileOffetWithFileName(const QString& name) {
  const auto path = getDownloadFilePathWithFileName(name);
  return path ? getFileOffetWithFilePath(*path) : 0;
}

uint64_t ClipFiles::getFileOffetWithFilePath(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? static_cast<uint64_t>(info.size()) : 0;
}

void ClipFiles::removeDownloadFile(const QString& name) {
  QFile::remove(inFolder(partialName(name)));
}

bool ClipFiles::saveReceiveDataWithFileName(const QString& name, const QString& type) {
  const QString source = inFolder(partialName(name));
  const QString target = inFolder(addSuffix(name, type));
  // rename(2) replaces the target in one step: there is never a moment without a clip.
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) !=
      0) {
    DLOG("move %s: failed", qPrintable(source));
    // The partial goes as well, so the next download of this clip starts from its first byte. The
    // older clip and its thumbnail are left alone.
    QFile::remove(source);
    return false;
  }
  forgetThumbnail(target);
  return true;
}

// Unlike saveReceiveDataWithFileName(), this removes the older clip at once, before the caller has
// written the new one.
std::optional<QString> ClipFiles::getSaveFilePathWithFileName(const QString& name,
                                                              const QString& type) {
  if (!platform::OwnFiles::makeFolder(folder())) {
    DLOG("cannot make %s", qPrintable(folder()));
    return std::nullopt;
  }
  const QString path = inFolder(addSuffix(name, type));
  if (const QFileInfo there(path); there.exists() || there.isSymLink()) {
    QFile file(path);
    // For a link this removes the link itself and not the file it leads to.
    if (file.remove())
      forgetThumbnail(path);
    else
      DLOG("remove %s: %s", qPrintable(path), qPrintable(file.errorString()));
  }
  // Returned even when the old entry could not be removed; that failure is only logged.
  return path;
}

bool ClipFiles::writeDataToFile(const QString& name, const QString& type, const QByteArray& data) {
  if (!platform::OwnFiles::makeFolder(folder())) {
    DLOG("cannot make %s", qPrintable(folder()));
    return false;
  }
  const QString path = inFolder(addSuffix(name, type));
  // A link takes the clip's place, the file it leads to stays as it is.
  if (QFileInfo(path).isSymLink()) QFile::remove(path);
  // Flushed before the commit, whose own flush loses the error; an unfinished QSaveFile removes
  // what it wrote.
  QSaveFile file(path);
  // The chain stops at the first failure, so commit() runs only after every byte has been written
  // and flushed. The permissions are set on the temporary file and go with it when it takes the
  // clip's name.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(platform::OwnFiles::kFileMode) ||
      file.write(data) != data.size() || !file.flush() || !file.commit()) {
    DLOG("write %s: %s", qPrintable(path), qPrintable(file.errorString()));
    return false;
  }
  forgetThumbnail(path);
  return true;
}

}  // namespace events
