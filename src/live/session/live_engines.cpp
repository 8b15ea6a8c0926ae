/*
 * Builds what live sessions share, around either the process-wide P2P library and relay link or a
 * private pair, and winds it down again. Both ways end in one private constructor, which settles
 * the relay link to use. Sessions register here and publish their phase, which a later session
 * polls before it opens.
 */
#include "live/session/live_engines.h"

#include "link/access_data.h"
#include "link/p2p_helper.h"
#include "link/p2p_library.h"
#include "live/session/live_session.h"
#include "media/av_data_codec.h"
#include "media/my_recoder.h"
#include "platform/dlog.h"

namespace live {

LiveEngines::Servers LiveEngines::Servers::configured() {
  const auto config = platform::Config::get();
  return {config.relay, config.rendezvous1, config.rendezvous2};
}

std::shared_ptr<LiveEngines> LiveEngines::ofProcess() {
  return std::shared_ptr<LiveEngines>(
      new LiveEngines(devlink::P2PLibrary::shared(), nullptr, &devlink::AccessData::getInstance()));
}

LiveEngines::LiveEngines(const Servers& servers)
    : LiveEngines(std::make_shared<devlink::P2PLibrary>(
                      devlink::P2PHelper::serverList(servers.rendezvous1, servers.rendezvous2)),
                  std::make_unique<devlink::AccessData>(servers.relay), nullptr) {}

// ownRelay_ is declared before relay_, so it is already filled when relay_ binds to it.
// processRelay is dereferenced only when no own relay is given, and must then not be null.
LiveEngines::LiveEngines(std::shared_ptr<devlink::P2PLibrary> p2pLibrary,
                         std::unique_ptr<devlink::AccessData> ownRelay,
                         devlink::AccessData* processRelay)
    : p2pLibrary_(std::move(p2pLibrary)),
      ownRelay_(std::move(ownRelay)),
      relay_(ownRelay_ ? *ownRelay_ : *processRelay),
      codecParts_(std::make_shared<media::CodecParts>()),
      audioUnit_(std::make_unique<media::MyRecoder>()) {}

LiveEngines::~LiveEngines() {
  // Queued audio work still refers to the audio unit, so it has to run before the unit's thread
  // ends.
  drainQueues();
  audioUnit_->endAudioThread();
}

void LiveEngines::setPosition(LiveSessionPosition position) {
  const int was = POSITION.exchange(position);
  if (was != position) DLOG("POSITION %d -> %d", was, int(position));
}

bool LiveEngines::earlierSessionRuns() const {
  // Read once, so that both comparisons judge the same phase even if another thread changes it.
  const int phase = position();
  return phase > LiveSessionPositionRelayConnecting && phase != LiveSessionPositionEnded;
}

void LiveEngines::add(LiveSession* session) { sessions_.push_back(session); }

void LiveEngines::remove(LiveSession* session) { std::erase(sessions_, session); }

void LiveEngines::endForExit() {
  // Walks a copy, so a session that unregisters meanwhile does not upset the loop.
  for (LiveSession* session : std::vector(sessions_)) session->endForExit();
  // What the sessions queued for the link and the sound runs, then those threads end.
  p2pQueue.end();
  audioQueue.end();
  audioUnit_->endAudioThread();
  codecParts_->end();
}

void LiveEngines::drainQueues() {
  p2pQueue.sync([] {});
  audioQueue.sync([] {});
}

}  // namespace live
