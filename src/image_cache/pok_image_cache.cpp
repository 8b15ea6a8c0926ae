#include "image_cache/pok_image_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "platform/dlog.h"
#include "platform/image_file.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/picture_reading.h"

namespace {

// The memory cache stands in for one the system trims under memory pressure.
constexpr qsizetype kMemoryLimitBytes = 64 * 1024 * 1024;
// Far above the PNG of any device or event picture.
constexpr qint64 kFileLimitBytes = 32 * 1024 * 1024;

qsizetype costOf(const QImage& image) { return std::max<qsizetype>(1, image.sizeInBytes()); }

}  // namespace

PokImageCache& PokImageCache::shareImageCache() {
  static PokImageCache cache(QDir(platform::Paths::documents()).filePath("ImageCache"));
  return cache;
}

PokImageCache::PokImageCache(const QString& folder) : imgDiskCachePath_(folder) {
  imgCache_.setMaxCost(kMemoryLimitBytes);
  platform::OwnFiles::makeFolder(imgDiskCachePath_);
}

void PokImageCache::storeImage(const QImage& image, const QString& key) {
  if (!image.isNull() && !key.isEmpty()) remember(key, image, false);
  const QString path = diskCachePathWithKey(key);
  if (path.isEmpty()) return;
  writes_.async([image, path] {
    if (image.isNull()) {
      QFile::remove(path);
      return;
    }
    // Not kept: the picture is fetched again when next asked for.
    if (platform::ImageFile::save(image, path)) DLOG("cache: %s not kept", qPrintable(path));
  });
}

void PokImageCache::removeImageForKey(const QString& key) {
  {
    std::lock_guard lock(mutex_);
    imgCache_.remove(key);
  }
  const QString path = diskCachePathWithKey(key);
  if (!path.isEmpty()) writes_.async([path] { QFile::remove(path); });
}

QImage PokImageCache::imageFromCacheForKey(const QString& key) {
  QImage image = imageFromMemoryCacheForKey(key);
  return image.isNull() ? imageFromDiskCacheForKey(key) : image;
}

QImage PokImageCache::imageFromMemoryCacheForKey(const QString& key) {
  std::lock_guard lock(mutex_);
  const QImage* image = imgCache_.object(key);
  return image ? *image : QImage();
}

QImage PokImageCache::imageFromDiskCacheForKey(const QString& key) {
  const QString path = diskCachePathWithKey(key);
  if (path.isEmpty()) return {};
  const platform::OwnFiles::Read file = platform::OwnFiles::read(path, kFileLimitBytes);
  if (file.fault != platform::OwnFiles::Read::Fault::None) {
    // Only a cache: the picture is fetched again.
    if (file.fault != platform::OwnFiles::Read::Fault::Missing)
      DLOG("cache: %s not read: %s", qPrintable(path), qPrintable(file.reason));
    return {};
  }
  // Read as downloads are: a few bytes on disk may declare gigabytes.
  const QImage image = platform::readPicture(file.bytes);
  if (image.isNull()) return {};
  // A store that landed in memory while the file was read is newer than the file.
  return remember(key, image, true);
}

QString PokImageCache::diskCachePathWithKey(const QString& key) const {
  if (key.isEmpty()) return {};
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
  return QDir(imgDiskCachePath_).filePath(QString::fromLatin1(hash.toHex()) + ".png");
}

void PokImageCache::flush() {
  writes_.sync([] {});
}

QImage PokImageCache::remember(const QString& key, const QImage& image, bool onlyIfAbsent) {
  std::lock_guard lock(mutex_);
  if (const QImage* kept = imgCache_.object(key); kept && onlyIfAbsent) return *kept;
  imgCache_.insert(key, new QImage(image), costOf(image));
  return image;
}
