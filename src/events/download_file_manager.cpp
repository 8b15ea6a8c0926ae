/*
 * Fetches a clip from a device by asking for the bytes that follow the partial file and appending
 * the blocks that arrive over P2P or the relay. Downloads, link events, reader messages and timers
 * all post their work to one serial queue, where the state decides whether a post still matters
 * and the transfer number drops those of an earlier attempt. A download runs from start through
 * connect and sendRequest to takeBlock, and ends in succeed or fail. endTransfer is the common
 * teardown, used between attempts as well as at the end. The mutex covers just the few members
 * that other threads also touch.
 */
#include "download_file_manager.h"

#include <QFile>
#include <chrono>

#include "clip_files.h"
#include "devices/global_device_models_manager.h"
#include "link/connect_sever_manager.h"
#include "link/p2p_helper.h"
#include "link/recording_info.h"
#include "media/clip_length.h"
#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "wire/command.h"

namespace events {

std::shared_ptr<DownloadFileManager> DownloadFileManager::shareManager() {
  // Never destroyed: the relay thread may still report while the process exits.
  static auto* manager =
      new std::shared_ptr<DownloadFileManager>(std::make_shared<DownloadFileManager>(
          devlink::ConnectSeverManager::shareManager(), devlink::P2PHelper::create()));
  return *manager;
}

DownloadFileManager::DownloadFileManager(std::shared_ptr<devlink::ConnectSeverManager> link,
                                         std::shared_ptr<devlink::P2PHelper> p2p)
    : link_(std::move(link)), p2p_(std::move(p2p)) {
  // The default timer fires on the main queue; later() takes the step from there back to the
  // download queue.
  timer_ = [](int ms, std::function<void()> fire) {
    platform::MainQueue::after(ms, std::move(fire));
  };
}

DownloadFileManager::~DownloadFileManager() {
  // The reader must be joined before the members go: destroying a std::thread that is still
  // joinable terminates the process.
  queue_.sync([this] { endTransfer(); });
}

void DownloadFileManager::setDelegate(std::weak_ptr<DownloadFileManagerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_.set(std::move(delegate));
}

void DownloadFileManager::setRetryTimer(RetryTimer timer) {
  std::lock_guard lock(mutex_);
  timer_ = std::move(timer);
}

std::optional<QString> DownloadFileManager::currentClipName() const {
  std::lock_guard lock(mutex_);
  return clipName_;
}

platform::WeakDelegate<DownloadFileManagerDelegate> DownloadFileManager::delegate() const {
  std::lock_guard lock(mutex_);
  // Callers get a copy and call the delegate without holding the mutex, so a delegate may call
  // currentClipName() or start another download from inside a report.
  return delegate_;
}

void DownloadFileManager::forget(const QString& clipName) {
  std::lock_guard lock(mutex_);
  if (clipName_ == clipName) clipName_.reset();
}

void DownloadFileManager::drain() {
  queue_.sync([] {});
}

// weak_from_this() yields a usable pointer only while a shared_ptr owns the manager.
void DownloadFileManager::setConnectMananger() { link_->setDelegate(weak_from_this()); }

void DownloadFileManager::resetConnectManager() {
  link_->setDelegate({});
  queue_.async([this] {
    endTransfer();
    job_.reset();
    // With the state at Idle, the connect, disconnect and data events that still come in are
    // ignored on the queue.
    setState(State::Idle);
    {
      std::lock_guard lock(mutex_);
      clipName_.reset();
    }
    // In every phase: a session still connecting would otherwise register later and stay.
    const int result = link_->disConnectSeverWithSocketFd(0);
    DLOG("disConnectSever result %d", result);
  });
}

bool DownloadFileManager::getVideoWithModel(const DeviceEventModelPtr& event) {
  const auto name = event->clipName();
  if (!name) return false;
  const auto device =
      devices::GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(event->uid);
  if (!device) return false;
  event->isDownload = true;
  {
    std::lock_guard lock(mutex_);
    // Set before the job is posted, so currentClipName() already answers when this call returns.
    clipName_ = name;
  }
  // The job holds copies of what the queue needs, so the queue never reads the event, which
  // belongs to the main thread.
  Job job{*name, device->uuid.toStdString(), device->deviceAccessToken.toStdString(),
          event->starttime, event->endtime};
  queue_.async([this, job] { start(job); });
  return true;
}

int DownloadFileManager::cancleDownload() {
  {
    std::lock_guard lock(mutex_);
    clipName_.reset();
  }
  // Unlike fail(), this goes to Idle without a call to the delegate.
  queue_.async([this] {
    endTransfer();
    job_.reset();
    setState(State::Idle);
    link_->disConnectSeverWithSocketFd(0);
  });
  return 0;
}

bool DownloadFileManager::active() const {
  switch (state_.load()) {
    case State::Switching:
    case State::Connecting:
    case State::Requested:
    case State::Receiving:
    case State::Retrying:
      return true;
    default:
      return false;
  }
}

void DownloadFileManager::start(const Job& job) {
  const bool wasActive = active();
  endTransfer();
  job_ = job;
  retries_ = 0;
  // A transfer still running on the relay would go on feeding blocks: start on a fresh session.
  if (link_->isconnected() && (wasActive || link_->connectUID() != job.uid)) {
    setState(State::Switching);
    link_->disConnectSeverWithSocketFd(0);
    // The closed session's -4 may never come to us (the link lent to another screen meanwhile,
    // or a close already under way): a connect replaces the old session anyway.
    later(kSwitchTimeoutMs, State::Switching, [](DownloadFileManager& self) {
      DLOG("no report of the closed session within %d ms: connecting", kSwitchTimeoutMs);
      self.connect();
    });
    return;
  }
  // Still connected at this point means a session to the same device with no transfer on it, so it
  // is reused without a new connect.
  if (link_->isconnected()) {
    sendRequest();
    return;
  }
  connect();
}

void DownloadFileManager::connect() {
  setState(State::Connecting);
  const int result = link_->connectSeverWithDevUid(job_->uid, job_->token, false);
  DLOG("connectSever %s result %d", job_->uid.c_str(), result);
  // A negative result ends the download at once; otherwise didConnectToSever() carries it on.
  if (result < 0) fail();
}

void DownloadFileManager::sendRequest() {
  ++transfer_;
  // The device picks the road: it stays None until the P2P notice or the first relay block.
  road_ = Road::None;
  const auto path = ClipFiles::getDownloadFilePathWithFileName(job_->clipName);
  partial_ = path.value_or(QString());
  // Append mode creates the file when it is missing and keeps what an earlier attempt wrote.
  sink_ = path ? std::fopen(QFile::encodeName(*path).constData(), "ab") : nullptr;
  if (!sink_) {
    DLOG("cannot open the partial of %s", qPrintable(job_->clipName));
    fail();
    return;
  }
  // With 4096 bytes already in the partial, the device is asked to go on from 4096, and the count
  // used for progress and the end check starts there too.
  written_ = ClipFiles::getFileOffetWithFilePath(*path);
  devlink::FH61RecM_RECINFO_t info;
  info.beginTime = job_->starttime;
  info.endTime = job_->endtime;
  info.recSize = written_;
  info.dataType = 0;
  const auto bytes = info.encode();
  const int result = link_->sendDataWithCmd(devlink::CommandCodeGetRecFile, bytes);
  DLOG("sendDataWithCmd 126 result %d, recSize %llu", result,
       static_cast<unsigned long long>(written_));
  if (result != 0) {
    fail();
    return;
  }
  // A quick answer cannot get ahead of this line, because its handler waits on the same queue
  // until this step is over.
  setState(State::Requested);
}

void DownloadFileManager::didConnectToSever() {
  queue_.async([this] {
    // A connect report that comes after a cancel or a failure finds another state and starts
    // nothing.
    if (state_ == State::Connecting) sendRequest();
  });
}

void DownloadFileManager::hadDisconnectToSeverWithErrorType(int type) {
  queue_.async([this, type] { relayLost(type); });
}

void DownloadFileManager::relayLost(int type) {
  // While switching, the loss of the old session is the expected signal to connect to the new one,
  // and it costs no retry.
  if (state_ == State::Switching && type == devlink::RelayEventIOError) {
    connect();
    return;
  }
  // In Retrying a reconnect is already waiting on its timer, so a further loss must not use up
  // another retry.
  if (!active() || state_ == State::Retrying) return;
  // A clip streaming over P2P needs the relay no longer.
  if (road_ == Road::P2P && state_ == State::Receiving) return;
  if (type != devlink::RelayEventIOError || retries_ >= kRetries) {
    fail();
    return;
  }
  // The shift gives 1000, 2000 and 4000 ms for retries_ 0, 1 and 2. Only start() resets the count,
  // so a reconnect that works does not earn new retries.
  const int delayMs = 1000 << retries_;
  ++retries_;
  // Must come before later(), which notes the transfer number: this call raises it, and the retry
  // would otherwise be dropped as outdated. The partial is closed but kept, so the next request
  // resumes it.
  endTransfer();
  setState(State::Retrying);
  later(delayMs, State::Retrying, [](DownloadFileManager& self) { self.connect(); });
}

void DownloadFileManager::later(int ms, State state, void (*step)(DownloadFileManager&)) {
  const uint64_t transfer = transfer_;
  RetryTimer timer;
  {
    std::lock_guard lock(mutex_);
    timer = timer_;
  }
  // A waiting timer holds only a weak pointer, so it does not keep the manager alive.
  std::weak_ptr<DownloadFileManager> weak = weak_from_this();
  timer(ms, [weak, transfer, state, step] {
    if (auto self = weak.lock()) {
      self->queue_.async([self, transfer, state, step] {
        // The state alone is not enough: if a new download is switching too when an old switch
        // timer fires, only the number tells them apart.
        if (self->state_ == state && self->transfer_ == transfer) step(*self);
      });
    }
  });
}

void DownloadFileManager::didRevData(const uint8_t* data, int len, int type) {
  if (type == devlink::CommandCodeP2PReady) {
    queue_.async([this] {
      // P2P is taken up only while the request is unanswered; once blocks are arriving the notice
      // is ignored.
      if (state_ == State::Requested) startP2P();
    });
  } else if (type == devlink::CommandCodeRecFileBlock) {
    std::vector<uint8_t> body(data, data + std::max(len, 0));
    queue_.async([this, body = std::move(body)] {
      // Done is let through for the empty body that ends a transfer, which relayEnded() still has
      // to answer after the clip is saved. Blocks in that state are dropped below.
      if (state_ != State::Requested && state_ != State::Receiving && state_ != State::Done) return;
      if (body.empty()) {
        relayEnded();
        return;
      }
      if (road_ == Road::P2P || state_ == State::Done) return;
      if (auto block = RecFileBlock::fromRelayBody(body)) {
        road_ = Road::Relay;
        takeBlock(*block);
      }
    });
  }
}

void DownloadFileManager::startP2P() {
  road_ = Road::P2P;
  setState(State::Receiving);
  // Set before the thread starts, or its read loop could find the flag false and leave at once.
  readP2PDataFlag_ = true;
  // The thread gets its own copies of the number and the uid, because transfer_ and job_ belong to
  // the queue.
  reader_ = std::thread([this, transfer = transfer_, uid = job_->uid] {
    p2p_->P2P_Init();
    const int result = p2p_->P2P_Connect(uid);
    if (result != 0) {
      // The failure is posted, not called here: fail() joins this very thread, and a thread cannot
      // join itself.
      queue_.async([this, transfer] {
        if (transfer == transfer_ && active()) fail();
      });
      return;
    }
    readP2P(transfer);
  });
}

void DownloadFileManager::readP2P(uint64_t transfer) {
  std::vector<char> buffer;
  while (readP2PDataFlag_) {
    const int n = p2p_->P2P_ReadDataTo(buffer);
    if (n > 0) {
      std::vector<uint8_t> message(buffer.begin(), buffer.begin() + n);
      queue_.async([this, transfer, message = std::move(message)] {
        if (transfer != transfer_ || state_ != State::Receiving) return;
        auto block = RecFileBlock::fromP2PMessage(message);
        if (!block) {
          DLOG("P2P clip message of %zu bytes does not hold one block", message.size());
          fail();
          return;
        }
        takeBlock(*block);
      });
      continue;
    }
    // -1 means nothing queued as well as no link: the link's type tells them apart.
    if (p2p_->P2P_GetType() == -1) {
      // Messages read earlier are ahead of this post in the queue. If they complete the clip, the
      // transfer number has moved on and the lost link no longer counts as a failure.
      queue_.async([this, transfer] {
        if (transfer == transfer_ && state_ == State::Receiving) fail();
      });
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Takes one block from either road: appends its data, reports progress and, on the last block,
// checks the whole file before it becomes the clip. A block of neither known kind is skipped
// before it changes anything.
void DownloadFileManager::takeBlock(const RecFileBlock& block) {
  const auto& head = block.head;
  QString type;
  if (head.flag == RecFileBlockHead::kFlagMp4)
    type = "mp4";
  else if (head.flag == RecFileBlockHead::kFlagMov)
    type = "mov";
  else
    return;
  setState(State::Receiving);
  if (head.file_size != 0 && !block.data.empty()) {
    // With 900 bytes held and a size of 1000, a block of 200 cannot belong to this file. The
    // partial is closed and then removed, so that the next attempt starts from 0 and does not
    // resume wrong data.
    if (written_ + block.data.size() > head.file_size) {
      DLOG("clip %s grows past its size %u", qPrintable(job_->clipName), head.file_size);
      endTransfer();
      ClipFiles::removeDownloadFile(job_->clipName);
      fail();
      return;
    }
    const size_t put = std::fwrite(block.data.data(), 1, block.data.size(), sink_);
    // fwrite may only fill a buffer; flushing each block brings a write error out here, before the
    // bytes are counted.
    if (put != block.data.size() || std::fflush(sink_) != 0) {
      DLOG("writing the partial of %s failed", qPrintable(job_->clipName));
      fail();
      return;
    }
    written_ += put;
  }
  // Progress is what the partial holds, not the block's cur_size: that is the device's own
  // claim, and on the relay it counts only up to the block, so the ring would end short.
  delegate().call([&](DownloadFileManagerDelegate& d) {
    d.didRevRecDataSize(static_cast<uint32_t>(written_), head.file_size, job_->clipName);
  });
  // A block_flag of 0 marks the last block; with any other value the transfer goes on.
  if (head.block_flag != 0) return;
  if (written_ != head.file_size) {
    DLOG("clip %s ended at %llu of %u bytes", qPrintable(job_->clipName),
         static_cast<unsigned long long>(written_), head.file_size);
    // A short partial stays on disk, and a later request for the same clip continues from its
    // size.
    fail();
    return;
  }
  // Closed before the file is read and saved under its final name; the null keeps endTransfer()
  // from closing it a second time.
  std::fclose(sink_);
  sink_ = nullptr;
  // The device's count can be 0 and its bytes anything: only a clip a player can read is one.
  if (written_ == 0 || !media::clipLength(partial_)) {
    DLOG("clip %s of %llu bytes cannot be played", qPrintable(job_->clipName),
         static_cast<unsigned long long>(written_));
    ClipFiles::removeDownloadFile(job_->clipName);
    fail();
    return;
  }
  if (ClipFiles::saveReceiveDataWithFileName(job_->clipName, type))
    succeed();
  else
    fail();
}

void DownloadFileManager::relayEnded() {
  // The device's end of the transfer: success only when this transfer made the clip.
  const int result = link_->sendDataWithCmd(devlink::CommandCodeStopAV, {});
  DLOG("stopGetRecVideoData result %d", result);
  // succeed() has already reported in this case, so a second report is avoided.
  if (state_ == State::Done) return;
  fail();
}

// Order matters: the new number outdates what the reader has posted, the cleared flag lets its
// loop end, and the link is closed only after the join, when nobody reads from it. Joining on the
// queue does not deadlock, since the reader posts without waiting. A second call finds nothing
// left to close. The state and the job are left to the caller.
void DownloadFileManager::endTransfer() {
  ++transfer_;
  readP2PDataFlag_ = false;
  if (reader_.joinable()) reader_.join();
  if (road_ == Road::P2P) p2p_->P2P_Close();
  road_ = Road::None;
  if (sink_) {
    std::fclose(sink_);
    sink_ = nullptr;
  }
  written_ = 0;
}

void DownloadFileManager::succeed() {
  const QString name = job_->clipName;
  endTransfer();
  setState(State::Done);
  forget(name);
  // Reported last, when the state and the clip name are settled, so the delegate does not find the
  // finished clip still listed as being fetched.
  delegate().call([&](DownloadFileManagerDelegate& d) { d.downloadFileSuccessfully(name); });
}

void DownloadFileManager::fail() {
  // Without a job the report carries an empty name.
  const QString name = job_ ? job_->clipName : QString();
  endTransfer();
  setState(State::Failed);
  forget(name);
  delegate().call([&](DownloadFileManagerDelegate& d) { d.downloadFileFailure(name); });
}

}  // namespace events
