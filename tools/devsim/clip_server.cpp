/*
 * Answers a device's recording requests by sending a stored clip in framed blocks, over P2P or
 * over the relay. The handler set by install records the request, ends the device's running
 * transfer and starts a thread, which picks the clip, cuts it into blocks and sends them one by
 * one. The maps are shared between the handlers, the transfer threads and the callers, and mutex_
 * guards them. It is not held while a thread is joined or a block is sent, because the transfer
 * threads need it themselves.
 */
#include "clip_server.h"

#include <chrono>

#include "clip_maker.h"
#include "cloud_accounts.h"
#include "cloud_events.h"
#include "link/p2p_datagram.h"
#include "p2p_device.h"
#include "relay_server.h"
#include "wire/command.h"
#include "wire/little_endian.h"
#include "world.h"

namespace devsim {

namespace {

constexpr size_t kHead = 36;

// The numbers are little-endian: the claimed file size at 20, the block's offset in the clip at
// 24, its running number at 28. Byte 32 is 1 while more blocks follow; bytes not set here stay
// zero.
std::vector<uint8_t> head(uint8_t flag, uint32_t fileSize, uint32_t curSize, uint32_t number,
                          bool more) {
  std::vector<uint8_t> out(kHead, 0);
  out[3] = flag;
  devlink::putLittleEndian<uint32_t>(out.data() + 20, fileSize);
  devlink::putLittleEndian<uint32_t>(out.data() + 24, curSize);
  devlink::putLittleEndian<uint32_t>(out.data() + 28, number);
  out[32] = more ? 1 : 0;
  return out;
}

}  // namespace

ClipServer::ClipServer(World& world) : world_(world) {}

// Transfer threads use this object, so the ones still listed are ended before its members go.
ClipServer::~ClipServer() { stop(); }

// Does nothing for an unknown uid. The handler keeps a pointer to this server, so the server must
// outlive the handler's use.
void ClipServer::install(const std::string& uid) {
  auto device = world_.devices().find(uid);
  if (!device) return;
  device->setHandler(devlink::CommandCodeGetRecFile, [this, uid](SimulatedDevice&,
                                                                 std::span<const uint8_t> payload) {
    std::vector<DeviceMessage> replies;
    // A payload too short to decode is ignored: it is not recorded and leaves a running transfer
    // alone.
    if (payload.size() < devlink::FH61RecM_RECINFO_t::kSize) return replies;
    const auto request =
        devlink::FH61RecM_RECINFO_t::decode(payload.first<devlink::FH61RecM_RECINFO_t::kSize>());
    const ClipSwitches set = switches(uid);
    {
      // Recorded before the switches are applied, so requests() also shows requests that get no
      // answer.
      std::lock_guard lock(mutex_);
      requests_[uid].push_back(request);
    }
    endTransfer(uid);
    if (set.dropRelayOnRequest) {
      // Runs on a thread of its own, so the handler returns without waiting for the drop.
      std::thread([this, uid] { world_.relay().drop(uid); }).detach();
      return replies;
    }
    if (set.silent) return replies;
    auto transfer = std::make_shared<Transfer>();
    {
      // Started under the lock, so the thread finds itself listed with its handle when it ends.
      std::lock_guard lock(mutex_);
      transfers_[uid] = transfer;
      // Taken before the ready reply is returned, so a connect that follows the reply counts as
      // new in sendP2P.
      transfer->askedBefore = asked_[uid];
      transfer->thread = std::thread([this, uid, request, transfer] {
        serve(uid, request, transfer);
        finished(uid, transfer);
      });
    }
    if (set.p2p) replies.push_back({devlink::CommandCodeP2PReady, {}});
    return replies;
  });
}

// A second clip with the same beginning replaces the first.
void ClipServer::setClip(const std::string& uid, uint64_t beginTime, DeviceClip clip) {
  std::lock_guard lock(mutex_);
  clips_[uid][beginTime] = std::move(clip);
}

void ClipServer::seedDemoClips() {
  const int64_t demo = world_.accounts().userNamed(CloudAccounts::kDemoUser)->id;
  bool movMade = false;
  for (const auto& event : world_.cloudEvents().events(demo)) {
    // Events without a video or without a positive length get no clip.
    if (!event.videoStatus || event.endtime <= event.starttime) continue;
    const bool mov = !movMade && event.uid.rfind("PLCAM", 0) == 0;
    movMade = movMade || mov;
    ClipOptions options;
    // Event times are in microseconds: 5000000 between start and end make a 5 second clip.
    options.seconds = double(event.endtime - event.starttime) / 1e6;
    options.mov = mov;
    setClip(event.uid, event.starttime, {makeClip(options), mov});
  }
}

void ClipServer::setSwitches(const std::string& uid, ClipSwitches switches) {
  std::lock_guard lock(mutex_);
  switches_[uid] = switches;
}

ClipSwitches ClipServer::switches(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = switches_.find(uid);
  return it == switches_.end() ? ClipSwitches{} : it->second;
}

std::vector<devlink::FH61RecM_RECINFO_t> ClipServer::requests(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(uid);
  return it == requests_.end() ? std::vector<devlink::FH61RecM_RECINFO_t>{} : it->second;
}

uint64_t ClipServer::bytesSent(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  auto it = sent_.find(uid);
  return it == sent_.end() ? 0 : it->second;
}

// Takes the transfer off the list under the lock, but joins after releasing it: the thread locks
// mutex_ in serve, sendP2P and finished, so joining with the lock held could block forever.
void ClipServer::endTransfer(const std::string& uid) {
  std::shared_ptr<Transfer> running;
  {
    std::lock_guard lock(mutex_);
    auto it = transfers_.find(uid);
    if (it == transfers_.end()) return;
    running = it->second;
    transfers_.erase(it);
  }
  running->stop = true;
  if (running->thread.joinable()) {
    // A thread cannot join itself, so it is detached when it ends its own transfer.
    if (running->thread.get_id() == std::this_thread::get_id())
      running->thread.detach();
    else
      running->thread.join();
  }
}

// A transfer that ran to its end leaves the list itself; one another thread took off the list
// is joined there.
void ClipServer::finished(const std::string& uid, const std::shared_ptr<Transfer>& transfer) {
  std::lock_guard lock(mutex_);
  auto it = transfers_.find(uid);
  // The uid may already list a newer transfer, so the pointer is compared too. Whoever removes the
  // entry deals with the thread handle: endTransfer joins it, this method detaches it.
  if (it == transfers_.end() || it->second != transfer) return;
  transfers_.erase(it);
  transfer->thread.detach();
}

void ClipServer::clientAsked(const std::string& uid) {
  std::lock_guard lock(mutex_);
  ++asked_[uid];
}

// Collects the uids first, since endTransfer takes the same non-recursive lock and erases from the
// map.
void ClipServer::stop() {
  std::vector<std::string> uids;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [uid, transfer] : transfers_) uids.push_back(uid);
  }
  for (const auto& uid : uids) endTransfer(uid);
}

// Splits the clip from offset to its end. With 2500 bytes, offset 1024 and 1024-byte blocks, block
// 0 holds 1024 bytes from 1024 with more set, and block 1 holds 452 bytes from 2048 with more
// clear.
std::vector<std::vector<uint8_t>> ClipServer::blocks(const DeviceClip& clip, uint64_t offset,
                                                     const ClipSwitches& switches) {
  const uint8_t flag = switches.flag ? switches.flag : (clip.mov ? 0xA4 : 0xA1);
  // Computed with a sign, so a negative delta can make the claimed size smaller than the clip.
  const auto size =
      static_cast<uint32_t>(static_cast<int64_t>(clip.bytes.size()) + switches.fileSizeDelta);
  std::vector<std::vector<uint8_t>> out;
  // At least one byte per block, or the loop would not advance.
  const size_t step = std::max<size_t>(1, switches.blockBytes);
  uint32_t number = 0;
  size_t at = switches.ignoreRecSize ? 0 : std::min<size_t>(offset, clip.bytes.size());
  // The body runs once even when nothing is left, so an empty clip or an offset at or past the end
  // yields a single block of head only.
  do {
    const size_t n = std::min(step, clip.bytes.size() - at);
    auto block = head(flag, size, static_cast<uint32_t>(at), number++, at + n < clip.bytes.size());
    block.insert(block.end(), clip.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 clip.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    out.push_back(std::move(block));
    at += n;
  } while (at < clip.bytes.size());
  return out;
}

// Puts the command header in front of the block and writes it to the session once the app has
// asked to connect since the request and the device is connected. Returns false when the transfer
// is stopped, the device has no P2P side or the write fails for good.
bool ClipServer::sendP2P(const std::string& uid, const std::vector<uint8_t>& block,
                         const ClipSwitches& switches, const Transfer& transfer) {
  P2PDevice* device = world_.p2pDevice(uid);
  if (!device) return false;
  // lenDelta changes only the length the header claims; the bytes sent stay the same.
  const auto len = static_cast<int32_t>(block.size()) + switches.lenDelta;
  std::vector<uint8_t> message(devlink::Command::kSize, 0);
  devlink::putLittleEndian<uint16_t>(message.data(), devlink::CommandCodeRecFileBlock);
  devlink::putLittleEndian<int32_t>(message.data() + 4, len);
  message.insert(message.end(), block.begin(), block.end());
  while (!transfer.stop) {
    bool asked = false;
    {
      std::lock_guard lock(mutex_);
      asked = asked_[uid] > transfer.askedBefore;
    }
    if (asked && device->connected()) {
      const int result = device->session().write(devlink::P2PChannelKcp2,
                                                 reinterpret_cast<const char*>(message.data()),
                                                 static_cast<unsigned>(message.size()));
      if (result >= 0) return true;
      // -1 is retried after the pause below; other negative results end the transfer.
      if (result != -1) return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void ClipServer::serve(const std::string& uid, const devlink::FH61RecM_RECINFO_t& request,
                       std::shared_ptr<Transfer> transfer) {
  // A copy for the whole transfer: switches changed meanwhile apply from the next request on.
  const ClipSwitches set = switches(uid);
  DeviceClip clip;
  {
    std::lock_guard lock(mutex_);
    auto& kept = clips_[uid];
    auto it = kept.find(request.beginTime);
    // Falls back to the clip stored under 0; with neither, the transfer ends without sending a
    // block.
    if (it == kept.end()) it = kept.find(0);
    if (it == kept.end()) return;
    // Copied, so the lock is free while sending and setClip can replace the stored clip.
    clip = it->second;
  }
  int64_t budget = set.cutAfter;
  for (const auto& block : blocks(clip, request.recSize, set)) {
    if (transfer->stop) return;
    const int64_t data = static_cast<int64_t>(block.size() - kHead);
    // Only whole blocks are sent within the budget: with cutAfter 1500 and 1024-byte blocks the
    // first leaves 476, so the second is withheld. A negative cutAfter turns the check off.
    if (set.cutAfter >= 0 && budget < data) {
      if (!set.p2p && set.endAtCut)
        world_.relay().sendMessage(uid, devlink::CommandCodeRecFileBlock);
      return;
    }
    budget -= data;
    const bool sent =
        set.p2p ? sendP2P(uid, block, set, *transfer)
                : world_.relay().sendMessage(uid, devlink::CommandCodeRecFileBlock, block);
    if (!sent) return;
    {
      std::lock_guard lock(mutex_);
      // Counts clip data without the heads, and only after the block was sent.
      sent_[uid] += static_cast<uint64_t>(data);
    }
    if (set.blockDelayMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(set.blockDelayMs));
  }
  // Reached only when the last block went out; a cut, a stop or a failed send returns earlier.
  if (!set.p2p && set.endWithEmpty)
    world_.relay().sendMessage(uid, devlink::CommandCodeRecFileBlock);
}

}  // namespace devsim
