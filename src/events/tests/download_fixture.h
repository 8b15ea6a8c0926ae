/*
 * Runs a DownloadFileManager against a simulated doorbell and records what it reports. SetUp
 * clears the device's switches and faults, registers it, gives it a clip and hands the manager a
 * delegate and a retry timer fired by hand. A test then starts the event's download and blocks
 * until a report of either kind has come, after which hashes tell whether the stored file equals
 * the source. Reports and retries are kept under locks, so callbacks may fill them from another
 * thread. TearDown hands the link back and drains the manager before it empties the registry and
 * deletes files.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clip_maker.h"
#include "clip_server.h"
#include "cloud_devices.h"
#include "devices/global_device_models_manager.h"
#include "events/clip_files.h"
#include "events/download_file_manager.h"
#include "events_world.h"
#include "link/connect_sever_manager.h"
#include "link/p2p_helper.h"
#include "platform/testing/wait.h"
#include "relay_server.h"

namespace events::testing {

// What a download manager reported, in order.
struct Reports : DownloadFileManagerDelegate {
  // Mutable because the const counters below lock it too.
  mutable std::mutex mutex;
  std::vector<QString> successes, failures;
  uint32_t lastReceived = 0;
  int progress = 0;

  void downloadFileSuccessfully(const QString& name) override {
    std::lock_guard lock(mutex);
    successes.push_back(name);
  }
  void downloadFileFailure(const QString& name) override {
    std::lock_guard lock(mutex);
    failures.push_back(name);
  }
  void didRevRecDataSize(uint32_t received, uint32_t, const QString&) override {
    std::lock_guard lock(mutex);
    lastReceived = received;
    ++progress;
  }
  // Both sizes are read under one lock, so no report slips in between. Two successes and one
  // failure give 3.
  size_t ended() const {
    std::lock_guard lock(mutex);
    return successes.size() + failures.size();
  }
  size_t failed() const {
    std::lock_guard lock(mutex);
    return failures.size();
  }
  size_t succeeded() const {
    std::lock_guard lock(mutex);
    return successes.size();
  }
};

// Clips as the devices keep them, made once: a download is done only when what arrived plays.
inline const std::string& doorbellClip() {
  static const std::string clip = devsim::makeClip({.seconds = 3, .grain = 12});
  return clip;
}
inline const std::string& shortClip() {
  static const std::string clip = devsim::makeClip({.seconds = 1, .width = 320, .height = 180});
  return clip;
}

// A world whose second doorbell keeps one clip, a registry that knows the doorbell, and a
// download manager holding the device link. Retries wait for the test to fire them.
class DownloadFixture : public ::testing::Test {
 protected:
  static constexpr const char* kUid = devsim::CloudDevices::kSecondDoorbell;

  void SetUp() override {
    world_->clips().setSwitches(kUid, {});
    world_->p2pDevice(kUid)->faults().set({});
    // Mark taken before this test asks for anything; requests() skips that many entries of the
    // device's log.
    requestsBefore_ = world_->clips().requests(kUid).size();
    auto device = std::make_shared<devices::DeviceModel>();
    device->uuid = kUid;
    device->deviceAccessToken = QString::fromStdString(world_->devices().find(kUid)->token());
    devices::GlobalDeviceModelsManager::shareManager().addDeviceModel(device);
    clip_ = doorbellClip();
    world_->clips().setClip(kUid, 0, {clip_, false});
    manager_ = std::make_shared<DownloadFileManager>(devlink::ConnectSeverManager::shareManager(),
                                                     devlink::P2PHelper::create());
    manager_->setDelegate(reports_);
    // Nothing waits for the delay: it is noted and the closure kept, so a retry runs only when
    // fireRetries calls it.
    manager_->setRetryTimer([this](int ms, std::function<void()> fire) {
      std::lock_guard lock(timerMutex_);
      retryDelays_.push_back(ms);
      pendingRetries_.push_back(std::move(fire));
    });
    manager_->setConnectMananger();
    event_ = makeEvent(1797067210, kUid);
  }

  void TearDown() override {
    // The link manager is shared, so the test ends only once the link is down; otherwise the next
    // one would start with it still connected.
    manager_->resetConnectManager();
    manager_->drain();
    ASSERT_TRUE(platform::testing::waitUntil(
        [] { return !devlink::ConnectSeverManager::shareManager()->isconnected(); }));
    devices::GlobalDeviceModelsManager::shareManager().deleteAllDeviceModel();
    if (auto names = ClipFiles::getLocalRecVideoFileNames()) {
      for (const auto& name : *names) QFile::remove(ClipFiles::folder() + "/" + name);
    }
  }

  static DeviceEventModelPtr makeEvent(uint64_t timestamp, const QString& uid) {
    auto event = std::make_shared<DeviceEventModel>();
    event->timestamp = timestamp;
    event->uid = uid;
    event->video_status = true;
    // Timestamp 1797067210 gives a start of 1797067210000000 and an end of 1797067225000000, 15
    // timestamp units later.
    event->starttime = timestamp * 1000000;
    event->endtime = event->starttime + 15000000;
    return event;
  }

  void setSwitches(const devsim::ClipSwitches& switches) {
    world_->clips().setSwitches(kUid, switches);
  }

  // Starts the event's download and waits for its report.
  void download(size_t endedBefore) {
    // The caller reads ended() before this call: 0 ahead of a first download, 1 ahead of a second.
    // An older report then can't satisfy the wait.
    ASSERT_TRUE(manager_->getVideoWithModel(event_));
    ASSERT_TRUE(platform::testing::waitUntil([&] { return reports_->ended() > endedBefore; }));
  }

  QString clipName() const { return *event_->clipName(); }
  uint64_t partialSize() const {
    return ClipFiles::getFileOffetWithFilePath(ClipFiles::folder() + "/" + clipName() + ".quorvel");
  }
  static QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
  }
  QByteArray storedClipHash(const char* type = "mp4") const {
    QFile file(ClipFiles::folder() + "/" + clipName() + "." + type);
    // A file that can't be opened gives an empty array, which never equals a 32-byte SHA-256
    // digest, so a missing clip fails the comparison.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return sha256(file.readAll());
  }
  // Hashes clip_, so a test that puts another clip on the device must assign clip_ too.
  QByteArray sourceHash() const { return sha256(QByteArray::fromStdString(clip_)); }
  // The requests of this test.
  std::vector<devlink::FH61RecM_RECINFO_t> requests() {
    auto all = world_->clips().requests(kUid);
    return {all.begin() + static_cast<std::ptrdiff_t>(requestsBefore_), all.end()};
  }
  // Fires the retry timers set so far; how many.
  size_t fireRetries() {
    std::vector<std::function<void()>> fire;
    {
      // Swapped out under the lock but run without it: a retry that sets a new timer locks the
      // same mutex. That new timer waits for the next call and isn't in the count returned here.
      std::lock_guard lock(timerMutex_);
      fire.swap(pendingRetries_);
    }
    for (auto& f : fire) f();
    return fire.size();
  }
  size_t pendingRetries() {
    std::lock_guard lock(timerMutex_);
    return pendingRetries_.size();
  }

  devsim::World* world_ = &eventsWorld();
  std::string clip_;
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
  std::shared_ptr<DownloadFileManager> manager_;
  DeviceEventModelPtr event_;
  size_t requestsBefore_ = 0;
  std::mutex timerMutex_;
  // Grows through the whole test; firing retries doesn't shorten it.
  std::vector<int> retryDelays_;
  std::vector<std::function<void()>> pendingRetries_;
};

}  // namespace events::testing
