/*
 * Plays a Bluetooth adapter and its cameras over TCP: a client sends lines such as SCAN, CONNECT,
 * NOTIFY and WRITE, and gets lines back. A written request frame is checked by take(), and the
 * camera's answer goes out through notify() as VALUE lines. Apart from the written frames and link
 * requests, which a mutex guards for other threads, the state belongs to the one network thread,
 * and the public setters post their changes to it. Delayed connects and configure answers carry
 * the camera's link generation and lapse when that has changed.
 */
#include "ble_radio.h"

#include <boost/algorithm/hex.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <deque>
#include <istream>
#include <map>
#include <sstream>

namespace devsim {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

std::string hex(const std::string& bytes) {
  std::string out;
  boost::algorithm::hex(bytes.begin(), bytes.end(), std::back_inserter(out));
  return out;
}

// Text with an odd number of digits or a character that is not hex gives an empty string, never a
// partial one.
std::string unhex(const std::string& text) {
  std::string out;
  try {
    boost::algorithm::unhex(text.begin(), text.end(), std::back_inserter(out));
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

uint16_t sum(const std::string& bytes, size_t from, size_t to) {
  uint16_t total = 0;
  // The cast to uint8_t keeps bytes from 0x80 up from counting as negative where char is signed;
  // the total wraps at 65536.
  for (size_t i = from; i < to; ++i) total = uint16_t(total + uint8_t(bytes[i]));
  return total;
}

// A frame as the camera writes it.
std::string cameraFrame(uint8_t type, const std::string& payload) {
  std::string out = "\xAB\xCD\x07";
  // The length counts three bytes more than the payload, so a whole frame is len + 7 bytes. A
  // one-byte payload gives len 4 and 11 bytes.
  const size_t len = payload.size() + 3;
  out += char(len & 0xFF);
  out += char(len >> 8);
  out += char(type);
  out += payload;
  // The sum skips the first two bytes. For type 0xAC with a single zero byte it is 07 + 04 + 00 +
  // AC + 00 = B7, written low byte first.
  const uint16_t s = sum(out, 2, out.size());
  out += char(s & 0xFF);
  out += char(s >> 8);
  out += "\x0A\x0D";
  return out;
}

// A text field of the configure frame: its bytes up to the first zero.
std::string text(const std::string& frame, size_t at, size_t width) {
  const std::string field = frame.substr(at, width);
  return field.substr(0, field.find('\0'));
}

}  // namespace

struct BleRadio::State {
  struct Client : std::enable_shared_from_this<Client> {
    explicit Client(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    asio::streambuf input;
    // The front line is the one being written. A deque keeps it in place while others are
    // appended, which the pending async_write relies on.
    std::deque<std::string> output;
    bool scanning = false;
  };
  struct Camera {
    BleCameraOptions options;
    std::weak_ptr<Client> client;
    int link = 0;  // 0 none, 1 connecting, 2 connected
    bool notifying = false;
    // Stays set across links, so onJoined runs at most once for a camera.
    bool joined = false;
    uint64_t generation = 0;  // a new link makes the last one's pending answers stale
  };

  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::vector<std::shared_ptr<Client>> clients;
  std::vector<Camera> cameras;
  // 5 is the only state in which scans find cameras and connects are accepted.
  int adapter = 5;
  size_t pieceSize = 20;
  bool junk = false;
  DropAt dropAt = DropAt::Never;
  bool silent = false;
  std::function<void(const std::string&)> onJoined;

  mutable std::mutex mutex;  // what tests read
  std::map<std::string, std::vector<std::string>> written;
  std::vector<std::string> linkRequests;

  // The pointer can go stale when cameras are added or removed, so delayed work keeps the
  // identifier and looks the camera up again.
  Camera* camera(const std::string& id) {
    for (auto& c : cameras)
      if (c.options.identifier == id) return &c;
    return nullptr;
  }

  void accept() {
    auto client = std::make_shared<Client>(io);
    acceptor.async_accept(client->socket, [self = this, client](auto error) {
      if (error) return;
      self->clients.push_back(client);
      self->send(*client, "STATE " + std::to_string(self->adapter));
      self->read(client);
      self->accept();
    });
  }

  void read(const std::shared_ptr<Client>& client) {
    asio::async_read_until(client->socket, client->input, '\n',
                           [self = this, client](auto error, size_t) {
                             if (error) {
                               self->drop(client);
                               return;
                             }
                             std::istream stream(&client->input);
                             std::string line;
                             std::getline(stream, line);
                             self->handle(client, line);
                             self->read(client);
                           });
  }

  void drop(const std::shared_ptr<Client>& client) {
    for (auto& c : cameras)
      if (c.client.lock() == client) unlink(c);
    std::erase(clients, client);
  }

  void send(Client& client, const std::string& line) {
    client.output.push_back(line + "\n");
    // More than one line means a write is already under way, and flush() goes on to the rest by
    // itself. Two writes at once could mix their bytes.
    if (client.output.size() == 1) flush(client.shared_from_this());
  }

  void flush(const std::shared_ptr<Client>& client) {
    asio::async_write(client->socket, asio::buffer(client->output.front()),
                      [self = this, client](auto error, size_t) {
                        if (error) return;
                        client->output.pop_front();
                        if (!client->output.empty()) self->flush(client);
                      });
  }

  // Frees the camera without telling the client. The raised generation makes a pending connect or
  // configure answer lapse.
  void unlink(Camera& camera) {
    camera.client.reset();
    camera.link = 0;
    camera.notifying = false;
    ++camera.generation;
  }

  // The camera ends the link itself.
  void disconnect(Camera& camera) {
    if (auto client = camera.client.lock())
      send(*client, "DISCONNECTED " + camera.options.identifier);
    unlink(camera);
  }

  void after(int ms, std::function<void()> work) {
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(ms));
    // The handler holds the timer; destroying it at the end of this function would cancel the
    // wait.
    timer->async_wait([timer, work = std::move(work)](auto error) {
      if (!error) work();
    });
  }

  void notify(Camera& camera, const std::string& frame) {
    auto client = camera.client.lock();
    if (!client || camera.link != 2 || !camera.notifying) return;
    const std::string prefix = "VALUE " + camera.options.identifier + " FFF4 ";
    if (junk) send(*client, prefix + "0102030405");
    // A network entry is a frame of 56 bytes, so pieces of 20 go out as 20, 20 and 16 bytes.
    for (size_t at = 0; at < frame.size(); at += pieceSize)
      send(*client, prefix + hex(frame.substr(at, pieceSize)));
  }

  void handle(const std::shared_ptr<Client>& client, const std::string& line) {
    std::istringstream words(line);
    std::string verb, id, third, fourth;
    words >> verb >> id >> third >> fourth;
    Camera* camera = this->camera(id);
    const bool mine = camera && camera->client.lock() == client;
    if (verb == "SCAN") {
      client->scanning = true;
      if (adapter != 5) return;
      for (auto& c : cameras) send(*client, "FOUND " + c.options.identifier + " " + c.options.name);
    } else if (verb == "STOPSCAN") {
      client->scanning = false;
    } else if (verb == "CONNECT") {
      {
        std::lock_guard lock(mutex);
        linkRequests.push_back(line);
      }
      // A camera linked to another client is refused; its own client may ask again, which starts
      // the delay anew.
      if (!camera || adapter != 5 || (camera->link != 0 && !mine)) {
        send(*client, "FAILED " + id);
        return;
      }
      camera->client = client;
      camera->link = 1;
      const uint64_t generation = ++camera->generation;
      after(camera->options.connectDelayMs, [this, id, generation, client] {
        Camera* c = this->camera(id);
        // The camera may have been removed, unlinked or asked again during the delay; only the
        // latest request is answered.
        if (!c || c->generation != generation || c->link != 1) return;
        c->link = 2;
        send(*client, "CONNECTED " + id);
      });
    } else if (verb == "CANCEL") {
      {
        std::lock_guard lock(mutex);
        linkRequests.push_back(line);
      }
      if (!mine) return;
      unlink(*camera);
      send(*client, "DISCONNECTED " + id);
    } else if (!mine || camera->link != 2) {
      // The verbs below need this client's finished link and otherwise get no reply, so those that
      // work without one are tested above.
      return;
    } else if (verb == "SERVICES") {
      send(*client, "SERVICES " + id + " FFF0");
    } else if (verb == "CHARS") {
      send(*client, "CHARS " + id + " FFF0 " + (camera->options.notifies ? "FFF1,FFF4" : "FFF1"));
    } else if (verb == "NOTIFY") {
      if (third != "FFF4" || !camera->options.notifies) return;
      camera->notifying = fourth == "1";
      send(*client, "NOTIFYING " + id + " FFF4 ");
      if (dropAt == DropAt::OnReady) disconnect(*camera);
    } else if (verb == "WRITE") {
      const std::string frame = unhex(fourth);
      {
        std::lock_guard lock(mutex);
        // Recorded before any check, so malformed frames show up too.
        written[id].push_back(frame);
      }
      send(*client, "WRITTEN " + id + " " + third);
      if (third == "FFF1") take(*camera, frame);
    }
  }

  // One whole frame written to FFF1.
  void take(Camera& camera, const std::string& frame) {
    // Ten bytes is a frame with no payload; the minimum keeps the fixed offsets below inside the
    // frame.
    if (frame.size() < 10 || frame.compare(0, 3, "\xAB\xCD\x01") != 0) return;
    const size_t len = uint8_t(frame[3]) | (uint8_t(frame[4]) << 8);
    if (len + 7 != frame.size()) return;
    const uint8_t type = uint8_t(frame[5]);
    // The checksum lies just before the two closing bytes, and the sum runs up to it. The closing
    // bytes themselves are not compared.
    const bool sound = sum(frame, 2, frame.size() - 4) ==
                       (uint8_t(frame[frame.size() - 4]) | (uint8_t(frame[frame.size() - 3]) << 8));
    std::string uid = camera.options.uid;
    uid.resize(20, '\0');
    if (type == 0xAA && sound) {
      if (dropAt == DropAt::OnListRequest) return disconnect(camera);
      const auto& networks = camera.options.networks;
      // One frame per network, carrying the total and a number from 1; a camera without networks
      // sends nothing.
      for (size_t i = 0; i < networks.size(); ++i) {
        std::string net(44, '\0');
        net.replace(0, std::min<size_t>(32, networks[i].ssid.size()), networks[i].ssid, 0, 32);
        net[32] = char(std::min<size_t>(32, networks[i].ssid.size()));
        net[33] = char(networks[i].secType);
        net[40] = char(networks[i].rssi);
        notify(camera, cameraFrame(0xAA, std::string{char(networks.size()), char(i + 1)} + net));
      }
    } else if (type == 0xA2 && frame.size() == 59) {
      // The 59 bytes hold the ssid at 6 to 37 and the password at 39 to 54, with the checksum at
      // 55.
      if (dropAt == DropAt::OnConfigure) return disconnect(camera);
      if (silent) return;
      // 0xF0 answers a bad checksum, 0x00 a matching ssid and password, 0x01 a mismatch in either.
      uint8_t state = 0xF0;
      if (sound)
        state = text(frame, 6, 32) == camera.options.homeSsid &&
                        text(frame, 39, 16) == camera.options.homePassword
                    ? 0x00
                    : 0x01;
      const std::string id = camera.options.identifier;
      const uint64_t generation = camera.generation;
      after(camera.options.answerDelayMs, [this, id, generation, uid, state] {
        Camera* c = this->camera(id);
        if (!c || c->generation != generation) return;
        notify(*c, cameraFrame(0xA2, uid + char(state)));
        // Joining depends on the state alone, so it happens even when notify() sent nothing
        // because notifications are off. onJoined runs on the network thread.
        if (state == 0x00 && !c->joined) {
          c->joined = true;
          if (onJoined) onJoined(c->options.uid);
        }
      });
    } else if (type == 0xAC && sound) {
      notify(camera, cameraFrame(0xAC, std::string(1, '\0')));
    }
  }
};

BleRadio::BleRadio() : state_(std::make_shared<State>()) {}

BleRadio::~BleRadio() { stop(); }

// The socket is set up and the first accept queued before the thread exists: no other thread
// touches them yet, and run() would return at once without work.
uint16_t BleRadio::start(const std::string& host, uint16_t port) {
  tcp::endpoint endpoint(asio::ip::make_address(host), port);
  state_->acceptor.open(endpoint.protocol());
  state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen();
  port_ = state_->acceptor.local_endpoint().port();
  state_->accept();
  thread_ = std::thread([state = state_] { state->io.run(); });
  return port_;
}

// Closing the sockets and io.stop() run as one posted step on the network thread, so the loop
// cannot end before the sockets are closed. Calling this from onJoined would make the thread wait
// for itself.
void BleRadio::stop() {
  if (!thread_.joinable()) return;
  asio::post(state_->io, [state = state_] {
    boost::system::error_code ignored;
    state->acceptor.close(ignored);
    for (auto& client : state->clients) client->socket.close(ignored);
    state->clients.clear();
    state->io.stop();
  });
  thread_.join();
}

// Returns before the camera is added; a post made before start() waits in io until the thread
// runs. Clients already scanning hear of the camera at once, others with their next SCAN.
void BleRadio::addCamera(BleCameraOptions camera) {
  asio::post(state_->io, [state = state_, camera = std::move(camera)] {
    State::Camera added;
    added.options = camera;
    state->cameras.push_back(std::move(added));
    if (state->adapter != 5) return;
    for (auto& client : state->clients)
      if (client->scanning) state->send(*client, "FOUND " + camera.identifier + " " + camera.name);
  });
}

void BleRadio::removeCameras() {
  asio::post(state_->io, [state = state_] {
    for (auto& c : state->cameras) state->disconnect(c);
    state->cameras.clear();
  });
}

void BleRadio::renameCamera(const std::string& identifier, const std::string& name, int delayMs) {
  State* state = state_.get();
  asio::post(state->io, [state, identifier, name, delayMs] {
    state->after(delayMs, [state, identifier, name] {
      State::Camera* camera = state->camera(identifier);
      if (!camera) return;
      camera->options.name = name;
      if (auto client = camera->client.lock())
        state->send(*client, "NAME " + identifier + " " + name);
    });
  });
}

void BleRadio::setAdapterState(int adapter) {
  asio::post(state_->io, [state = state_, adapter] {
    state->adapter = adapter;
    // Links end without DISCONNECTED lines; the STATE line is the only notice. Scans end too, so a
    // client must send SCAN again.
    if (adapter != 5)
      for (auto& c : state->cameras) state->unlink(c);
    for (auto& client : state->clients) {
      if (adapter != 5) client->scanning = false;
      state->send(*client, "STATE " + std::to_string(adapter));
    }
  });
}

void BleRadio::setPieceSize(int size) {
  // At least 1, as notify() steps by this size and would never finish at 0.
  asio::post(state_->io, [state = state_, size] { state->pieceSize = size_t(std::max(1, size)); });
}

void BleRadio::setJunk(bool junk) {
  asio::post(state_->io, [state = state_, junk] { state->junk = junk; });
}

void BleRadio::setDropAt(DropAt step) {
  asio::post(state_->io, [state = state_, step] { state->dropAt = step; });
}

void BleRadio::setSilent(bool silent) {
  asio::post(state_->io, [state = state_, silent] { state->silent = silent; });
}

void BleRadio::setOnJoined(std::function<void(const std::string& uid)> joined) {
  asio::post(state_->io,
             [state = state_, joined = std::move(joined)] { state->onJoined = joined; });
}

std::vector<std::string> BleRadio::written(const std::string& identifier) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->written.find(identifier);
  return it == state_->written.end() ? std::vector<std::string>{} : it->second;
}

// The CONNECT and CANCEL lines as received, refused ones included.
std::vector<std::string> BleRadio::linkRequests() const {
  std::lock_guard lock(state_->mutex);
  return state_->linkRequests;
}

}  // namespace devsim
