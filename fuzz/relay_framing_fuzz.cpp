// The relay session reads a registration reply header, then exactly sized headers and bodies
// from the server, and the managers map each message to a delegate call.
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/command_reader.h"
#include "link/connect_sever_manager_delegate.h"
#include "link/device_event_dispatch.h"
#include "link/relay_session.h"
#include "wire/command.h"

namespace {

// Touches every byte it is handed, so the sanitizers see any read outside the payload.
class Sink : public devlink::ConnectSeverManagerDelegate {
 public:
  void didRevH264Data(const uint8_t* d, int n) override { touch(d, n); }
  void didRevAACData(const uint8_t* d, int n) override { touch(d, n); }
  void didRevData(const uint8_t* d, int n, int) override { touch(d, n); }
  unsigned sum = 0;

 private:
  void touch(const uint8_t* d, int n) {
    for (int i = 0; i < n; ++i) sum += d[i];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace devlink;
  std::span<const uint8_t> in(data, size);
  if (in.size() < Command::kSize) return 0;
  const Command reply = Command::decode(in.first<Command::kSize>());
  if (reply.cmd != CommandCodeRegister || reply.len != 0) return 0;
  in = in.subspan(Command::kSize);

  CommandReader reader(RelaySession::kMaxBody);
  Sink sink;
  bool keyFrameSeen = false;
  dispatchDeviceEvent(LinkEvent::state(RelayEventRegistered), sink, keyFrameSeen);
  for (;;) {
    const auto target = reader.next();
    if (target.size() > in.size()) break;
    std::copy_n(in.begin(), target.size(), target.begin());
    in = in.subspan(target.size());
    const auto step = reader.complete();
    if (step == CommandReader::Step::BadLength) {
      dispatchDeviceEvent(LinkEvent::state(RelayEventIOError), sink, keyFrameSeen);
      break;
    }
    if (step != CommandReader::Step::Message) continue;
    const auto event = LinkEvent::received(reader.header().cmd, reader.payload());
    if (dispatchDeviceEvent(event, sink, keyFrameSeen) == DispatchOutcome::Ended) break;
  }
  return static_cast<int>(sink.sum & 0);
}
