#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "cloud_devices.h"
#include "platform/testing/wait.h"
#include "signed_in_app.h"

namespace {

using platform::testing::waitUntil;

// A FIFO with a writer waiting in its open for a reader: once one has opened the FIFO it keeps
// its end open and writes nothing, so the reader's read never returns. Its end opens the FIFO for
// reading itself, which lets the writer out of its wait.
class WaitingWriter {
 public:
  explicit WaitingWriter(std::string path) : path_(std::move(path)) {
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    thread_ = std::thread([this] {
      int fd = -1;
      do {
        fd = open(path_.c_str(), O_WRONLY);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) unexpected_ = errno;
      if (fd >= 0 && !stop_) readerMet_ = true;
      fd_ = fd;
    });
  }
  ~WaitingWriter() {
    stop_ = true;
    const int ours = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    thread_.join();
    if (ours >= 0) close(ours);
    if (fd_ >= 0) close(fd_);
  }
  bool readerMet() const { return readerMet_; }
  int unexpected() const { return unexpected_; }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> readerMet_{false};
  std::atomic<int> fd_{-1};
  std::atomic<int> unexpected_{0};
  std::thread thread_;
};

// The whole app with a cloud device row whose picture address names a FIFO another process made:
// the row is shown without the FIFO ever being opened, and SIGTERM ends the app at once. Opening
// it held the main thread for good, so that only SIGKILL ended the app.
TEST(CloudPictureAtExit, AFifoNamedByARowPictureIsNeverOpenedAndSigtermEndsTheApp) {
  QTemporaryDir dir;
  WaitingWriter writer(dir.filePath("fifo").toStdString());
  devsim::LocalWorld world;
  const auto demo = *world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  world->cloudDevices().clear(demo.id);
  devsim::CloudDevice device;
  device.ownerId = demo.id;
  device.uid = "PLFIFO00000000000001";
  device.name = "Front door";
  device.pictureAddress = "file://" + dir.filePath("fifo").toStdString();
  world->cloudDevices().add(device);

  QTemporaryDir home;
  QProcess app;
  ASSERT_NO_FATAL_FAILURE(app_test::startSignedIn(world, home, app, QProcess::MergedChannels));
  QByteArray output;
  bool refused = false;
  ASSERT_TRUE(waitUntil(
      [&] {
        output += app.readAll();
        refused = output.contains("picture address refused");
        // Only the tail can hold the start of a line still coming.
        if (output.size() > 4096) output = output.right(256);
        return refused || writer.readerMet() || app.state() != QProcess::Running;
      },
      120000));
  ASSERT_EQ(app.state(), QProcess::Running);
  EXPECT_TRUE(refused);

  app_test::expectEndsOnSigterm(app);
  EXPECT_FALSE(writer.readerMet()) << "the app opened the FIFO";
  EXPECT_EQ(writer.unexpected(), 0);
}

}  // namespace
