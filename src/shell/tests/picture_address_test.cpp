#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <thread>

#include "call_test_support.h"
#include "devices/cloud_device_rows.h"
#include "devices/device_table_view_cell.h"
#include "live/call_view.h"
#include "platform/dlog.h"
#include "platform/testing/wait.h"
#include "platform/ui/image_view.h"
#include "platform/ui/window.h"
#include "shell/view_controller_voip.h"

namespace {

using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

// A FIFO nobody reads, and a writer waiting in its open for a reader: when one comes the writer
// notes it and closes at once, letting the reader go. The watch's end opens it for reading
// itself, which lets the writer out of its wait.
class WatchedFifo {
 public:
  WatchedFifo() {
    path_ = dir_.filePath("fifo").toStdString();
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    watcher_ = std::thread([this] {
      for (;;) {
        const int fd = open(path_.c_str(), O_WRONLY);
        if (fd < 0) {
          if (errno == EINTR) continue;
          unexpected_ = errno;
          return;
        }
        close(fd);
        if (stop_) return;
        readerMet_ = true;
      }
    });
  }
  ~WatchedFifo() {
    stop_ = true;
    const int ours = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    watcher_.join();
    if (ours >= 0) close(ours);
  }
  // A file address of the FIFO; `tag` makes each address a new one.
  QString url(const QString& tag) const {
    return "file://" + QString::fromStdString(path_) + "?" + tag;
  }
  bool readerMet() const { return readerMet_; }
  int unexpected() const { return unexpected_; }

 private:
  QTemporaryDir dir_;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> readerMet_{false};
  std::atomic<int> unexpected_{0};
  std::thread watcher_;
};

struct PictureCase {
  const char* name;
  devices::DeviceModelPtr (*model)(const QString& address);
};

const PictureCase kCases[] = {
    {"a cloud row",
     [](const QString& address) {
       return devices::deviceFromOwnRow(
           QJsonObject{{"uuid", "PLLANDEV000000000001"},
                       {"name", "Front door"},
                       {"img", QString::fromLatin1(address.toUtf8().toBase64())}});
     }},
    {"an answered ring push",
     [](const QString& address) {
       auto screen = std::make_shared<platform::FakeCallScreen>();
       auto notifications = std::make_shared<platform::FakeUserNotifications>();
       shell::ViewControllerVoIP voip(shell::ViewControllerVoIP::Services{
           shell::CallKitManager::create(screen), shell::CallManager::create(notifications),
           std::make_shared<call_test::HeldClock>(), [] { return false; }});
       QVariantMap push =
           call_test::doorbellPush(QUuid::createUuid(), "Back door", "PLLANDEV000000000007");
       push["other"] = address;
       return voip.getDeviceModel(push);
     }},
};

// A picture address that is no web address is refused before anything is opened: the row keeps
// its placeholder, the main loop stays free, and one log line says why however often it is asked.
TEST(PictureAddresses, AFileAddressFromTheCloudOrARingPushNeverOpensWhatItNames) {
  ui::Window window;
  window.makeKeyAndVisible();
  WatchedFifo fifo;
  auto refusals = std::make_shared<std::atomic<int>>(0);
  platform::setLogSink([refusals](const std::string& line) {
    *refusals += line.find("picture address refused") != std::string::npos;
  });
  const std::shared_ptr<void> unhook(nullptr, [](void*) { platform::setLogSink(nullptr); });
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto model = c.model(fifo.url(c.name));
    ASSERT_EQ(model->img, fifo.url(c.name));
    devices::DeviceTableViewCell row;
    for (int shown = 0; shown < 2; ++shown) {
      row.refreshUIWithModel(model, 0);
      ASSERT_TRUE(waitUntil([&] { return !row.thumbImageView()->image().isNull(); }));
      EXPECT_EQ(row.thumbImageView()->image(),
                ui::Image::named(devices::DeviceTableViewCell::kNoPicture));
    }
    EXPECT_TRUE(drainMainQueue());
  }
  // The in-app call view rings with the push's snapshot address.
  auto notifications = std::make_shared<platform::FakeUserNotifications>();
  auto calls = shell::CallManager::create(notifications, [] { return false; });
  QVariantMap push = call_test::doorbellPush(QUuid::createUuid());
  push["other"] = fifo.url("call view");
  calls->handleIncomingCall(push);
  ASSERT_TRUE(waitUntil([] { return live::CallView::instance()->isOnScreen(); }));
  calls->clickEndCallButton();
  EXPECT_TRUE(drainMainQueue());

  EXPECT_FALSE(fifo.readerMet()) << "the FIFO was opened for reading";
  EXPECT_EQ(fifo.unexpected(), 0);
  EXPECT_EQ(*refusals, int(std::size(kCases)));
}

}  // namespace
