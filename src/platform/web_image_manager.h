#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/picture_reading.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// Pictures by URL for views: a memory cache, a disk cache of the downloaded bytes, downloads
// over QNetworkAccessManager with the app's TLS trust, decoding off the main thread. A download
// has the request client's bounds: it is read in pieces and given up past its size, after the
// silence or the total time allowed. A picture is decoded no larger than the screen it is shown
// on, and one that declares more pixels than the budget is refused. A URL that failed is not
// asked again unless the caller says so. Only http and https addresses are fetched: any other
// fails at once, logged once. Used on the main thread only; completions run there too.
class WebImageManager {
 public:
  using Completion = std::function<void(const QImage& image)>;  // null on failure
  enum Option : unsigned { RetryFailed = 1 };
  // A device's or an event's picture: a JPEG or PNG of a few hundred KiB.
  static constexpr qint64 kPictureLimit = 4 << 20;
  static constexpr qint64 kPixelBudget = kPicturePixelBudget;

  static WebImageManager& shared();
  explicit WebImageManager(const QString& diskFolder);
  ~WebImageManager();
  WebImageManager(const WebImageManager&) = delete;
  WebImageManager& operator=(const WebImageManager&) = delete;

  // Starts or joins the load of `url`; returns an id for cancel(). A picture already in memory
  // is handed over before this returns (id 0).
  uint64_t loadImage(const QUrl& url, unsigned options, Completion completion);
  // The completion of `id` will not run; a download nobody waits for any more is stopped.
  void cancel(uint64_t id);

  QImage imageFromMemory(const QUrl& url) const;
  QString diskPathFor(const QUrl& url) const;
  void clearMemory();

 private:
  struct Waiter {
    uint64_t id;
    Completion completion;
  };
  struct Load {
    std::vector<Waiter> waiters;
    QNetworkReply* reply = nullptr;
    QByteArray bytes;               // of the download, so far
    const char* givenUp = nullptr;  // why the download was stopped, if it was
    bool busy = false;              // a disk read or a download is under way
  };

  // Run as the application object goes; the manager outlives it.
  void stopDownloadsForExit();
  void readDisk(const QUrl& url);
  void download(const QUrl& url);
  void take(const QUrl& url, QNetworkReply* reply);
  void giveUp(const QUrl& url, QNetworkReply* reply, const char* why);
  void downloaded(const QUrl& url, QNetworkReply* reply);
  void decodeDownload(const QUrl& url, QByteArray bytes);
  void finish(const QUrl& url, const QImage& image);

  const QString diskFolder_;
  QNetworkAccessManager* network_ = nullptr;  // made on first download
  QCache<QUrl, QImage> memory_;
  QSet<QUrl> failed_;
  QHash<QUrl, Load> loads_;
  QHash<QString, QSslConfiguration> tls_;      // by origin: reading the CA per picture is slow
  QHash<uint64_t, Completion> knownFailures_;  // answered on the next turn of the loop
  uint64_t nextId_ = 1;
  // Background work holds this to find out whether the manager still exists.
  std::shared_ptr<WebImageManager*> alive_;
};

}  // namespace platform
