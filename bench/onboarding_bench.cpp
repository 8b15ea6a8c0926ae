// The datagram-length coding's stream and the QR scanner's reading, each against a baseline in
// the same run: a socket per datagram (as the coding sends) against one reused socket, the wait
// a stop has for the batch in progress at both pauses the screens use, and reading a 720p frame
// against the 33 ms between two frames of a 30 fps camera.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <thread>

#include "onboarding/first_time_config.h"
#include "onboarding/qr_code_generator.h"
#include "platform/config.h"

namespace {

// A port nobody reads: the datagrams are sent and dropped by the kernel.
constexpr uint16_t kDiscardPort = 9;

sockaddr_in loopback() {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kDiscardPort);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return to;
}

onboarding::FirstTimeConfig::Options homeNetwork(uint32_t delayUs) {
  platform::ConfigValues values = platform::Config::get();
  values.extra["onboarding.smartConfigPort"] = std::to_string(kDiscardPort);
  values.extra["onboarding.mdnsPort"] = "0";
  values.extra["onboarding.mdnsInterface"] = "lo";
  platform::Config::set(values);
  onboarding::FirstTimeConfig::Options options;
  options.ip = "127.0.0.1";
  options.ssid = "HomeNetwork-5G";
  options.key = "correct horse battery";
  options.freeData = QByteArray(
      "\x03\x0b"
      "17000000001");
  options.delayUs = delayUs;
  return options;
}

void BM_DatagramSocketEach(benchmark::State& state) {
  const sockaddr_in to = loopback();
  const char payload[600] = {};
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatagramSocketEach);

void BM_DatagramReusedSocket(benchmark::State& state) {
  const sockaddr_in to = loopback();
  const char payload[600] = {};
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  for (auto _ : state)
    ::sendto(fd, payload, sizeof payload, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatagramReusedSocket);

// From the stop until the sender has finished its batch and both threads have ended.
void BM_StopWaitsForTheBatch(benchmark::State& state) {
  onboarding::FirstTimeConfig config(homeNetwork(uint32_t(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    config.transmitSettings();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // into a batch
    state.ResumeTiming();
    config.stopTransmitting();
  }
  state.counters["datagrams_per_batch"] = double(config.packets().size() * 2 * 4);
}
BENCHMARK(BM_StopWaitsForTheBatch)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

QImage cameraFrame() {
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(QColor(120, 104, 88));
  QPainter painter(&frame);
  painter.drawImage(490, 210,
                    onboarding::QRCodeGenerator::generateQRCoreImageWithQRCoreString(
                        "PLBELL00000000000001", 300));
  return frame;
}

void BM_ReadQRCode720pFrame(benchmark::State& state) {
  const QImage frame = cameraFrame();
  for (auto _ : state)
    benchmark::DoNotOptimize(onboarding::QRCodeGenerator::readQRCodeFromImage(frame));
}
BENCHMARK(BM_ReadQRCode720pFrame)->Unit(benchmark::kMillisecond);

void BM_ReadQRCodeUnderTheSquare(benchmark::State& state) {
  const QImage square = cameraFrame().copy(388, 108, 504, 504);
  for (auto _ : state)
    benchmark::DoNotOptimize(onboarding::QRCodeGenerator::readQRCodeFromImage(square));
}
BENCHMARK(BM_ReadQRCodeUnderTheSquare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
