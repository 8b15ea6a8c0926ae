#pragma once

#include <QCache>
#include <QImage>
#include <QString>
#include <mutex>

#include "platform/serial_queue.h"

// Pictures by a text key, in memory and as PNG files in one folder, so a picture made once
// survives restarts. Every operation is safe from any thread.
class PokImageCache {
 public:
  // The cache of the process, over Documents/"ImageCache"; created once on first use.
  static PokImageCache& shareImageCache();

  // A cache over `folder`, made when missing.
  explicit PokImageCache(const QString& folder);
  PokImageCache(const PokImageCache&) = delete;
  PokImageCache& operator=(const PokImageCache&) = delete;

  // Keeps the picture in memory and writes it to disk in the background. A null picture
  // removes the key's file, so nothing readable stays behind for it.
  void storeImage(const QImage& image, const QString& key);
  // Forgets the key in memory and removes its file (after any write handed over before).
  void removeImageForKey(const QString& key);
  // Memory first, then disk; a null image when neither has one.
  QImage imageFromCacheForKey(const QString& key);
  QImage imageFromMemoryCacheForKey(const QString& key);
  // Reads the key's file and keeps what it reads in memory.
  QImage imageFromDiskCacheForKey(const QString& key);
  // The key's file: a hash of the whole key, so keys never share a file. Empty for an empty key.
  QString diskCachePathWithKey(const QString& key) const;
  // Waits until every write handed over so far is on disk.
  void flush();

  const QString& imgDiskCachePath() const { return imgDiskCachePath_; }

 private:
  // Keeps the picture under the key; with `onlyIfAbsent` an entry already there wins and is
  // returned instead.
  QImage remember(const QString& key, const QImage& image, bool onlyIfAbsent);

  const QString imgDiskCachePath_;
  std::mutex mutex_;
  QCache<QString, QImage> imgCache_;
  // One queue for all writes: the last store of a key is the last write of its file.
  platform::SerialQueue writes_{"imgCache"};
};
