/*
 * Saves pictures and clips on a serial queue and reports back on the main thread. A picture first
 * passes the access check, which may park it in a list until the prompt is answered; a clip goes
 * straight to the queue. The delegate and the last saved path are shared between threads under the
 * mutex, while the prompt and its waiting list belong to the main thread and have no lock.
 */
#include "platform/photos_manager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/dlog.h"
#include "platform/image_file.h"
#include "platform/main_queue.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/user_defaults.h"

namespace platform {
namespace {

// A name in `folder` no file has yet: the time of the save, with a count when taken.
QString freshPath(const QDir& folder, const QString& suffix) {
  const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
  QString path = folder.filePath(stamp + suffix);
  // If 1700000000000.png exists, 1700000000000-1.png is tried next, then -2. The name is not
  // reserved; saves do not collide because they run one after another on the queue.
  for (int n = 1; QFile::exists(path); ++n)
    path = folder.filePath(QString("%1-%2%3").arg(stamp).arg(n).arg(suffix));
  return path;
}

// The buffer is flushed before the commit, whose own flush (Qt 6.4) loses the error: a full
// disk would leave an empty file that counts as saved.
bool copyAtomically(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) return false;
  // Data goes to a temporary file until commit. An early return destroys the target uncommitted,
  // so nothing appears under the final name.
  QSaveFile target(to);
  if (!target.open(QIODevice::WriteOnly) || !target.setPermissions(platform::OwnFiles::kFileMode))
    return false;
  char buffer[64 * 1024];
  for (qint64 n; (n = source.read(buffer, sizeof buffer)) > 0;) {
    if (target.write(buffer, n) != n) return false;
  }
  // The loop ends on zero or a negative count alike; the source's error tells a finished copy from
  // a failed read.
  return source.error() == QFile::NoError && target.flush() && target.commit();
}

}  // namespace

PhotosManager& PhotosManager::shareManager() {
  static PhotosManager manager;
  return manager;
}

void PhotosManager::setDelegate(std::weak_ptr<PhotosManagerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

QString PhotosManager::lastSavedPath() const {
  std::lock_guard lock(mutex_);
  return lastSaved_;
}

PhotosManager::Access PhotosManager::access() {
  const qint64 value = platform::UserDefaults::standard().integer(kAccessKey);
  // A stored number outside the enum, such as 7, counts as undecided.
  return value >= NotDetermined && value <= Authorized ? Access(value) : NotDetermined;
}

QString PhotosManager::albumPath() {
  QString name = QCoreApplication::applicationName();
  if (name.isEmpty()) name = QStringLiteral("Porchlight");
  return QDir(platform::Paths::pictures()).filePath(name);
}

QString PhotosManager::videosPath() { return platform::Paths::videos(); }

// Call on the main thread, as the prompt's state is unlocked. A refused prompt reaches the
// delegate as false, but notWritten stays silent because it speaks only for failed writes.
void PhotosManager::saveImage(const QImage& image, std::function<void(WriteFault)> notWritten) {
  switch (access()) {
    case Authorized:
      write(image, std::move(notWritten));
      return;
    case Restricted:
      return;
    // "Don't Allow" holds for the save it answered: nothing else here could undo it.
    case Denied:
    case NotDetermined:
      askForAccess([this, image, notWritten = std::move(notWritten)](bool granted) {
        if (granted)
          write(image, notWritten);
        else
          report(false);
      });
      return;
  }
}

void PhotosManager::write(const QImage& image, std::function<void(WriteFault)> notWritten) {
  queue_.async([this, image, notWritten = std::move(notWritten)] {
    const QDir album(albumPath());
    bool ok = !image.isNull() && platform::OwnFiles::makeFolder(album.path());
    QString path;
    // Stays empty when the image is null or the album cannot be made; the comparison below then
    // gives WriteFailed.
    std::optional<platform::ImageFile::Fault> fault;
    if (ok) {
      path = freshPath(album, ".png");
      fault = platform::ImageFile::save(image, path);
      ok = !fault;
    }
    if (!ok) DLOG("could not save the picture to %s", qPrintable(album.path()));
    // The lock ends with this block. report() takes the same non-recursive mutex, so holding it
    // longer would deadlock.
    if (ok) {
      std::lock_guard lock(mutex_);
      lastSaved_ = path;
    }
    report(ok);
    if (!ok && notWritten) {
      const WriteFault heard = fault == platform::ImageFile::Fault::DiskFull
                                   ? WriteFault::DiskFull
                                   : WriteFault::WriteFailed;
      platform::MainQueue::async([notWritten, heard] { notWritten(heard); });
    }
  });
}

void PhotosManager::saveVideo(const QString& filePath) {
  queue_.async([this, filePath] {
    const QDir videos(videosPath());
    const QFileInfo source(filePath);
    // Uses mkpath rather than makeFolder, so the user's Videos folder does not get the app's
    // private mode.
    bool ok = source.isFile() && videos.mkpath(".");
    QString path;
    if (ok) {
      path = freshPath(videos, "." + source.suffix());
      ok = copyAtomically(filePath, path);
    }
    if (ok) {
      DLOG("Save video succeed.");
      std::lock_guard lock(mutex_);
      lastSaved_ = path;
    } else {
      DLOG("Save video fail: %s", qPrintable(filePath));
    }
    report(ok);
  });
}

void PhotosManager::report(bool success) {
  // The delegate is copied under the lock and called without it, so it may call back into this
  // class. Held weakly, one that is gone by then is skipped.
  std::weak_ptr<PhotosManagerDelegate> delegate;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
  }
  platform::MainQueue::async([delegate, success] {
    if (auto d = delegate.lock()) d->saveImageWithSuccess(success);
  });
}

void PhotosManager::askForAccess(std::function<void(bool granted)> answer) {
  // Queued before the check below, so several saves share one prompt and one answer. Saves left
  // behind by a prompt closed unanswered stay in the list and are settled by the next one.
  waiting_.push_back(std::move(answer));
  if (auto up = prompt_.lock(); up && up->presentingViewController()) return;
  ui::ViewController* screen = ui::currentViewController();
  auto settle = [this](Access state) {
    platform::UserDefaults::standard().setInteger(kAccessKey, state);
    // The list is emptied before the callbacks run, so one that asks again joins a fresh list
    // instead of changing the one being walked.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& go : waiting) go(state == Authorized);
  };
  // Nowhere to ask: undecided stays undecided, and this save is refused.
  if (!screen) {
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& go : waiting) go(false);
    return;
  }
  auto prompt = ui::AlertController::alertControllerWithTitle(
      platform::Strings::get("PhotosAccessLanguage1"),
      platform::Strings::get("PhotosAccessLanguage2"));
  prompt->addAction({platform::Strings::get("PhotosAccessLanguage3"),
                     ui::AlertAction::Style::Cancel, [settle] { settle(Denied); }});
  prompt->addAction({platform::Strings::get("PhotosAccessLanguage4"),
                     ui::AlertAction::Style::Default, [settle] { settle(Authorized); }});
  prompt_ = prompt;
  screen->presentViewController(prompt, true);
}

}  // namespace platform
