#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// Hands a file to the system's ways of sharing it. Linux has no share sheet: the file can be
// shown in its folder by the file manager (FileManager1's ShowItems over D-Bus, else the folder
// opened) or its path copied to the clipboard. Tests set a fake.
class ShareSheet {
 public:
  // Whether the file went anywhere, and by which activity.
  using Completion = std::function<void(bool completed, const QString& activity)>;
  static constexpr const char* kOpenFolder = "open-folder";
  static constexpr const char* kCopyPath = "copy-path";

  virtual ~ShareSheet() = default;
  static ShareSheet& shared();
  // Replaces the process's share sheet (tests); null restores the system one.
  static void setShared(std::shared_ptr<ShareSheet> sheet);

  // The activities offered, by id, in order.
  virtual QStringList activities() const { return {kOpenFolder, kCopyPath}; }
  // Shares `filePath` by `activity`; the completion runs on the main thread, later (the file
  // manager is asked without waiting for it).
  virtual void share(const QString& filePath, const QString& activity, Completion completion);
  // A picture: copying puts the picture itself on the clipboard; any other activity shares it
  // as a PNG file written for it under the cache folder's "Shared", where the files of earlier
  // shares go once a day old.
  void shareImage(const QImage& image, const QString& activity, Completion completion);
  // Removes the shared pictures a day old: at start-up, and before each picture is shared.
  static void removeOldSharedPictures();
};

}  // namespace platform
