/*
 * Finds a picture by URL in stages: first the memory cache, then a disk read on the background
 * pool, then a download whose bytes are decoded and saved on the pool. Requests for one URL share
 * a single entry in loads_, which lives until finish() records the result and runs the
 * completions, or until the load is dropped. Pool work never touches the manager: it carries a
 * copy of alive_ and posts its result to the main queue, where the manager is looked up again.
 */
#include "web_image_manager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QScreen>
#include <utility>

#include "background_pool.h"
#include "dlog.h"
#include "main_queue.h"
#include "own_files.h"
#include "paths.h"
#include "picture_reading.h"
#include "reply_watch.h"
#include "tls_trust.h"

namespace platform {
namespace {

// In bytes, the unit costOf() returns: a 1000 x 1000 picture at 4 bytes a pixel costs 4,000,000,
// so 16 of them fit before QCache evicts the least recently used.
constexpr int kMemoryCost = 64 * 1024 * 1024;

// No view shows a picture larger than the screen: in device pixels, or nothing without one.
QSize screenPixels() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The size stays fractional until the end: 1280 x 720 at a ratio of 1.5 gives 1920 x 1080.
  return screen ? (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize() : QSize();
}

int costOf(const QImage& image) { return std::max<int>(1, static_cast<int>(image.sizeInBytes())); }

}  // namespace

WebImageManager& WebImageManager::shared() {
  static WebImageManager* manager = [] {
    auto* made = new WebImageManager(Paths::caches() + "/WebImageCache");
    // Qt's HTTP thread must be gone before the application object's statics are: a handshake
    // still under way there reads Qt's TLS backend, which goes with them.
    qAddPostRoutine([] { shared().stopDownloadsForExit(); });
    return made;
  }();
  return *manager;
}

WebImageManager::WebImageManager(const QString& diskFolder)
    : diskFolder_(diskFolder), alive_(std::make_shared<WebImageManager*>(this)) {
  memory_.setMaxCost(kMemoryCost);
  OwnFiles::makeFolder(diskFolder_);
}

// Emptying the shared cell first makes results still queued on the main queue return without
// touching this object.
WebImageManager::~WebImageManager() {
  *alive_ = nullptr;
  for (auto& load : loads_)
    if (load.reply) load.reply->abort();
  delete network_;
}

// With loads_ emptied first, a reply that reports while network_ is being deleted finds no entry
// and runs no completion.
void WebImageManager::stopDownloadsForExit() {
  // Nobody is left to answer: the completions would reach screens already gone.
  loads_.clear();
  delete network_;
  network_ = nullptr;
}

QString WebImageManager::diskPathFor(const QUrl& url) const {
  // The hex digest is 64 characters with no path separators, whatever the address contains, so it
  // always fits as a file name.
  const QByteArray hash =
      QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
  return QDir(diskFolder_).filePath(QString::fromLatin1(hash));
}

QImage WebImageManager::imageFromMemory(const QUrl& url) const {
  const QImage* image = memory_.object(url);
  return image ? *image : QImage();
}

void WebImageManager::clearMemory() { memory_.clear(); }

uint64_t WebImageManager::loadImage(const QUrl& url, unsigned options, Completion completion) {
  if (const QImage* image = memory_.object(url)) {
    completion(*image);
    return 0;
  }
  // Ids start at 1, which leaves 0 free to mean "already answered".
  const uint64_t id = nextId_++;
  // Addresses come from the cloud and from pushes: any other scheme could name a local file, a
  // FIFO whose open blocks for good among them.
  const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
  if (!web && !url.isEmpty() && !failed_.contains(url)) {
    DLOG("picture address refused: only http and https are fetched, not \"%s\"",
         qPrintable(url.scheme().left(16)));
    failed_.insert(url);
  }
  // RetryFailed lifts only a remembered failure, never the refusal of a scheme. The null answer is
  // posted rather than given here so that the caller holds the id first: WebImageLoader stores it
  // after this returns and would otherwise keep the id of a finished load.
  if (!web || !url.isValid() || (failed_.contains(url) && !(options & RetryFailed))) {
    knownFailures_.insert(id, std::move(completion));
    MainQueue::async([alive = alive_, id] {
      WebImageManager* self = *alive;
      if (!self) return;
      // cancel() may have removed the id in the meantime; take() then yields an empty function and
      // nothing runs.
      if (auto waiting = self->knownFailures_.take(id)) waiting(QImage());
    });
    return id;
  }
  failed_.remove(url);
  auto& load = loads_[url];
  load.waiters.push_back({id, std::move(completion)});
  // Later callers only add a waiter: three rows asking for the same URL cause one disk read and at
  // most one download.
  if (!load.busy) {
    load.busy = true;
    readDisk(url);
  }
  return id;
}

void WebImageManager::cancel(uint64_t id) {
  if (id == 0 || knownFailures_.remove(id)) return;
  for (auto it = loads_.begin(); it != loads_.end(); ++it) {
    auto& waiters = it->waiters;
    const auto before = waiters.size();
    std::erase_if(waiters, [id](const Waiter& w) { return w.id == id; });
    if (waiters.size() == before) continue;
    // Without a reply the load is in its disk read or its decoding, and the entry stays:
    // download() drops it if still unwanted, or finish() caches the picture with nobody to call.
    if (waiters.empty() && it->reply) {
      QNetworkReply* reply = it->reply;
      // The entry goes before the abort, because abort() finishes the reply at once and
      // downloaded() must find nothing to answer.
      loads_.erase(it);
      reply->abort();
    }
    return;
  }
}

void WebImageManager::readDisk(const QUrl& url) {
  // The path and the screen size are worked out in the capture list, on the main thread, so the
  // pool needs neither the manager nor the GUI.
  BackgroundPool::global().async(
      [alive = alive_, url, path = diskPathFor(url), bound = screenPixels()]() mutable {
        // A kept picture is never larger than a download may be; anything else is fetched again.
        QImage image;
        if (const auto kept = OwnFiles::read(path, kPictureLimit);
            kept.fault == OwnFiles::Read::Fault::None)
          image = readPicture(kept.bytes, bound);
        MainQueue::async([alive, url = std::move(url), image = std::move(image)] {
          WebImageManager* self = *alive;
          if (!self || !self->loads_.contains(url)) return;
          if (!image.isNull()) {
            self->finish(url, image);
          } else {
            // A missing, oversized or undecodable file all end here as a null image.
            self->download(url);
          }
        });
      });
}

void WebImageManager::download(const QUrl& url) {
  auto it = loads_.find(url);
  // Everyone cancelled during the disk read, so no request is made.
  if (it == loads_.end() || it->waiters.empty()) {
    loads_.remove(url);
    return;
  }
  if (!network_) network_ = new QNetworkAccessManager;
  QNetworkRequest request(url);
  request.setTransferTimeout(silenceTimeoutMs());
  if (url.scheme() == "https") {
    // Scheme, host and port remain, so pictures from one server share one TLS configuration.
    const QString origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString();
    auto tls = tls_.find(origin);
    if (tls == tls_.end()) tls = tls_.insert(origin, sslConfigurationFor(url));
    request.setSslConfiguration(*tls);
  }
  QNetworkReply* reply = network_->get(request);
  // Limits what Qt holds unread, so the body arrives in pieces that take() can count.
  reply->setReadBufferSize(kReadAheadBytes);
  it->reply = reply;
  // The silence timer restarts with every byte; the watch's deadline does not.
  new ReplyWatch(reply, totalTimeoutMs(),
                 {[this, url, reply] {
                    // A declared length over the limit, say 5,000,000 against 4,194,304, ends the
                    // download before its body is collected. The length may be absent, so take()
                    // counts as well.
                    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
                    if (declared.isValid() && declared.toLongLong() > kPictureLimit)
                      giveUp(url, reply, "larger than a picture may be");
                  },
                  [this, url, reply] { take(url, reply); },
                  [this, url, reply] { giveUp(url, reply, "not done within the time allowed"); },
                  [this, url, reply] { downloaded(url, reply); }});
}

void WebImageManager::take(const QUrl& url, QNetworkReply* reply) {
  auto it = loads_.find(url);
  if (it == loads_.end() || it->reply != reply || it->givenUp) return;
  it->bytes += reply->readAll();
  if (it->bytes.size() > kPictureLimit) giveUp(url, reply, "larger than a picture may be");
}

void WebImageManager::giveUp(const QUrl& url, QNetworkReply* reply, const char* why) {
  auto it = loads_.find(url);
  if (it == loads_.end() || it->reply != reply || it->givenUp) return;
  // Set before the abort, since downloaded() runs inside it and reads the reason. The entry may be
  // gone afterwards, so it must not be used past that call.
  it->givenUp = why;
  it->bytes = QByteArray();
  reply->abort();  // finishes the reply, which reports it
}

void WebImageManager::downloaded(const QUrl& url, QNetworkReply* reply) {
  // This runs from the reply's own signal, so the reply can't be deleted directly.
  reply->deleteLater();
  auto it = loads_.find(url);
  if (it == loads_.end() || it->reply != reply) return;  // cancelled
  it->reply = nullptr;
  QByteArray bytes = std::exchange(it->bytes, QByteArray());
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!it->givenUp && reply->error() == QNetworkReply::NoError && status < 400) {
    // Bytes that arrived after the last take() are still in the reply, which is why the limit is
    // checked once more.
    bytes += reply->readAll();
    if (bytes.size() <= kPictureLimit) return decodeDownload(url, std::move(bytes));
    it->givenUp = "larger than a picture may be";
  }
  DLOG("image download failed %s: %s", qPrintable(url.toString()),
       it->givenUp ? it->givenUp : qPrintable(reply->errorString()));
  finish(url, QImage());
}

// The bytes, the picture and the address cross each thread once, moved: a copy left behind would
// be let go on one thread while the other lets go of its own, unordered.
void WebImageManager::decodeDownload(const QUrl& url, QByteArray bytes) {
  BackgroundPool::global().async([alive = alive_, url, bytes = std::move(bytes),
                                  path = diskPathFor(url), bound = screenPixels()]() mutable {
    QImage image = readPicture(bytes, bound);
    // Only bytes that decode are kept. QSaveFile replaces the old file only on commit(), so a
    // failed write leaves no partial picture, and the image is still shown.
    if (!image.isNull()) {
      QSaveFile file(path);
      if (file.open(QIODevice::WriteOnly) && file.setPermissions(OwnFiles::kFileMode) &&
          file.write(bytes) == bytes.size())
        file.commit();
    }
    MainQueue::async([alive, url = std::move(url), image = std::move(image)] {
      if (WebImageManager* self = *alive) self->finish(url, image);
    });
  });
}

void WebImageManager::finish(const QUrl& url, const QImage& image) {
  if (image.isNull()) {
    failed_.insert(url);
  } else {
    memory_.insert(url, new QImage(image), costOf(image));
  }
  // The entry is taken out before any completion runs, because a completion may call loadImage()
  // or cancel() and change loads_.
  const auto waiters = loads_.take(url).waiters;
  for (const auto& w : waiters) w.completion(image);
}

}  // namespace platform
