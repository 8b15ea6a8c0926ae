#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

// A camera waiting to be set up over Bluetooth LE: it advertises FFF0, takes whole frames on
// FFF1 and answers on FFF4. Asked for its networks it sends one entry per network; given its
// home network's credentials it answers its uid after a delay and joins.
struct BleCameraOptions {
  struct Network {
    std::string ssid;
    uint8_t secType = 4;
    int8_t rssi = -40;
  };
  std::string identifier = "5C:F8:21:00:00:01";
  std::string name = "CAM-0001";
  std::string uid = "PLBLECAMERA000000001";
  std::string homeSsid = "home";
  std::string homePassword = "secret";
  std::vector<Network> networks = {{"home", 4, -45}, {"office", 4, -60}, {"cafe", 0, -80}};
  bool notifies = true;  // has FFF4
  int connectDelayMs = 30;
  int answerDelayMs = 300;
};

// The simulated radio: the peripherals in range of the app's central, reached over loopback
// (lines of text, see the app's simulated central). Switches for tests change it at any time.
class BleRadio {
 public:
  // Where a camera drops the link on its own.
  enum class DropAt { Never, OnReady, OnListRequest, OnConfigure };

  BleRadio();
  ~BleRadio();
  BleRadio(const BleRadio&) = delete;
  BleRadio& operator=(const BleRadio&) = delete;

  uint16_t start(const std::string& host = "127.0.0.1", uint16_t port = 0);
  void stop();
  uint16_t port() const { return port_; }

  void addCamera(BleCameraOptions camera);
  void removeCameras();
  // Renames a camera after `delayMs`; a central linked to it hears the new name.
  void renameCamera(const std::string& identifier, const std::string& name, int delayMs = 0);
  // 5 on, 4 off, 2 no adapter, 3 refused.
  void setAdapterState(int state);
  // The bytes of each notification value (20 by default).
  void setPieceSize(int size);
  // Junk values before each answer.
  void setJunk(bool junk);
  void setDropAt(DropAt step);
  // The cameras stop answering configure frames.
  void setSilent(bool silent);
  // Called once per camera that joined its home network, with its uid, on the radio's thread.
  void setOnJoined(std::function<void(const std::string& uid)> joined);

  // Every frame written to a camera's FFF1, oldest first.
  std::vector<std::string> written(const std::string& identifier) const;
  // Connection attempts and cancels the radio saw, as "CONNECT id" / "CANCEL id".
  std::vector<std::string> linkRequests() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
  uint16_t port_ = 0;
};

}  // namespace devsim
