/*
 * Passes a Wi-Fi name and password to a device through the lengths of UDP datagrams, whose
 * contents are mere filler. The constructor checks the input, opens the sockets and has Ftc20
 * encode the settings. transmitSettings then starts two threads: send repeats the encoded lengths,
 * and transmitWatchdog suspends it at intervals. runMutex_ makes starting, stopping and
 * destruction take turns, while mutex_ guards the adjustable settings and the suspended flag, with
 * wake_ announcing changes. Take runMutex_ before mutex_, and do not join the threads while
 * holding mutex_, which both need.
 */
#include "onboarding/first_time_config.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <new>

#include "onboarding/network_helper.h"
#include "onboarding/onboarding_config.h"
#include "platform/dlog.h"

namespace onboarding {
namespace {

constexpr int kFillerBytes = 1600;

// Reads errno at the moment of the call, so the exception must be built before a close or another
// call can overwrite it. A bind that returns -1 with errno 98 gives "bind failed! ret_val: -1,
// errno: 98".
std::string failure(const std::string& word, int returnValue) {
  return word + " failed! ret_val: " + std::to_string(returnValue) +
         ", errno: " + std::to_string(errno);
}

const char* reasonText(ConfigRefused::Reason reason) {
  switch (reason) {
    case ConfigRefused::Reason::NoGateway:
      return "no gateway";
    case ConfigRefused::Reason::SsidTooLong:
      return "the Wi-Fi name is too long";
    case ConfigRefused::Reason::KeyTooLong:
      return "the password is too long";
    case ConfigRefused::Reason::FreeDataTooLong:
      return "the free data are too long";
    case ConfigRefused::Reason::EncryptionKey:
      return "an encrypted key is not supported";
  }
  return "refused";
}

// Length 3 with 'a' gives "aaa", and a negative length gives an empty payload. Running out of
// memory is reported as an OSFailureException, like the other system failures.
QByteArray syncPayload(int32_t length, char fill) {
  try {
    return QByteArray(std::max(0, length), fill);
  } catch (const std::bad_alloc&) {
    throw OSFailureException("malloc", 0);
  }
}

}  // namespace

OSFailureException::OSFailureException(const std::string& word, int returnValue)
    : std::runtime_error(failure(word, returnValue)), returnValue_(returnValue) {}

ConfigRefused::ConfigRefused(Reason reason)
    : std::runtime_error(reasonText(reason)), reason_(reason) {}

FirstTimeConfig::FirstTimeConfig(const Options& options)
    : delay_(options.delayUs),
      nSetup_(std::max(1, options.nSetup)),
      nSync_(options.nSync),
      sync1_(syncPayload(options.syncLength1, 'a')),
      sync2_(syncPayload(options.syncLength2, 'b')),
      encryptionKey_(options.encryptionKey) {
  // A missing or empty encryption key is accepted; one with bytes in it is refused. The refusals
  // come before the socket and the pipe are opened, because the destructor does not run when a
  // constructor throws.
  if (options.encryptionKey && !options.encryptionKey->isEmpty())
    throw ConfigRefused(ConfigRefused::Reason::EncryptionKey);
  const QByteArray ssid = options.ssid.toUtf8();
  const QByteArray key = options.key ? options.key->toUtf8() : QByteArray();
  // The limits count UTF-8 bytes, not characters: a name of 11 three-byte characters counts as 33.
  if (ssid.size() > kMaxSsidBytes) throw ConfigRefused(ConfigRefused::Reason::SsidTooLong);
  if (key.size() > kMaxKeyBytes) throw ConfigRefused(ConfigRefused::Reason::KeyTooLong);
  if (options.freeData.size() > FtcEncode::kMaxFieldBytes)
    throw ConfigRefused(ConfigRefused::Reason::FreeDataTooLong);
  const OnboardingConfig config = OnboardingConfig::get();
  sockAddr_.sin_family = AF_INET;
  sockAddr_.sin_port = htons(config.smartConfigPort);
  // 0.0.0.0 would be this host on Linux, and the user would wait for nothing.
  if (inet_pton(AF_INET, options.ip.c_str(), &sockAddr_.sin_addr) != 1 ||
      sockAddr_.sin_addr.s_addr == INADDR_ANY)
    throw ConfigRefused(ConfigRefused::Reason::NoGateway);
  sendingMs_ = config.sendingMs;
  pauseMs_ = config.pauseMs;

  openListenSocket();
  if (const int ret = pipe(abortPipe_); ret != 0) {
    // Built before the close, which could change errno. The socket is closed by hand because the
    // destructor will not run.
    const OSFailureException error("pipe", ret);
    close(listenSocket_);
    throw error;
  }
  ftcData_ = std::make_unique<Ftc20>(ssid, key, options.freeData, false);
}

// Takes the gateway and the network name as they are now; a later change of network is not
// followed. With these numbers a batch makes 4 passes, uses sync datagrams of 3 and 23 bytes and
// waits 1 microsecond after each datagram sent. What the constructor throws reaches the caller.
std::unique_ptr<FirstTimeConfig> FirstTimeConfig::initWithKey(
    const std::optional<QString>& key, const std::optional<QByteArray>& encryptionKey) {
  Options options;
  options.ip = NetworkHelper::getGatewayAddress();
  options.ssid = NetworkHelper::getSSID();
  options.key = key;
  options.encryptionKey = encryptionKey;
  options.nSetup = 4;
  options.nSync = 10;
  options.syncLength1 = 3;
  options.syncLength2 = 23;
  options.delayUs = 1;
  return std::make_unique<FirstTimeConfig>(options);
}

std::unique_ptr<FirstTimeConfig> FirstTimeConfig::initWithKey(const std::optional<QString>& key) {
  return initWithKey(key, std::nullopt);
}

std::unique_ptr<FirstTimeConfig> FirstTimeConfig::init() { return initWithKey(QString("")); }

// The threads use the members, and destroying a joinable std::thread ends the program, so both are
// joined before anything is released.
FirstTimeConfig::~FirstTimeConfig() {
  {
    const std::lock_guard run(runMutex_);
    stopLocked();
  }
  if (listenSocket_ >= 0) close(listenSocket_);
  for (const int fd : abortPipe_)
    if (fd >= 0) close(fd);
}

void FirstTimeConfig::openListenSocket() {
  const OnboardingConfig config = OnboardingConfig::get();
  listenSocket_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (listenSocket_ < 0) throw OSFailureException("socket", listenSocket_);
  // Saves errno in the exception before closing, and resets the descriptor so that a closed number
  // is not kept.
  auto fail = [this](const char* word, int ret) {
    const OSFailureException error(word, ret);
    close(listenSocket_);
    listenSocket_ = -1;
    throw error;
  };
  // The reuse options must be set before bind to have an effect on it. Failing to set SO_REUSEADDR
  // ends the set-up, while a failure of SO_REUSEPORT is just logged and bind decides.
  const int on = 1;
  // The system's mDNS responder holds the port already.
  if (int ret = setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); ret != 0)
    fail("setsockopt", ret);
  if (setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
    DLOG("Warning Can't set SO_REUSEPORT");
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(config.mdnsPort);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (int ret = bind(listenSocket_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
      ret != 0) {
    DLOG("errno: %d", errno);
    fail("bind", ret);
  }
  const int ttl = 255;
  if (int ret = setsockopt(listenSocket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl); ret != 0)
    fail("setsockopt", ret);
  ip_mreqn membership{};
  if (inet_pton(AF_INET, config.mdnsGroup.c_str(), &membership.imr_multiaddr) != 1)
    fail("setsockopt", -1);
  // The mDNS interface falls back to the Wi-Fi one. If both names are empty, index 0 lets the
  // system choose; a name that is set but unknown also yields 0, and the check below turns that
  // into an error.
  const std::string& interface =
      config.mdnsInterface.empty() ? config.wifiInterface : config.mdnsInterface;
  membership.imr_ifindex = interface.empty() ? 0 : int(if_nametoindex(interface.c_str()));
  if (!interface.empty() && membership.imr_ifindex == 0) fail("if_nametoindex", 0);
  if (int ret =
          setsockopt(listenSocket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
      ret != 0)
    fail("setsockopt", ret);
  if (int ret = setsockopt(listenSocket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on); ret != 0)
    fail("setsockopt", ret);
}

void FirstTimeConfig::setNSetup(int32_t passes) {
  const std::lock_guard lock(mutex_);
  // At least one pass is kept, because with none the sending loop would spin without sending
  // anything.
  nSetup_ = std::max(1, passes);
}

int32_t FirstTimeConfig::nSetup() const {
  const std::lock_guard lock(mutex_);
  return nSetup_;
}

void FirstTimeConfig::setNSync(int32_t syncs) {
  const std::lock_guard lock(mutex_);
  nSync_ = syncs;
}

int32_t FirstTimeConfig::nSync() const {
  const std::lock_guard lock(mutex_);
  return nSync_;
}

// The payload is built before setSync1 takes the lock, so the sender does not wait for the
// allocation.
void FirstTimeConfig::setLSync1(int32_t length) { setSync1(syncPayload(length, 'a')); }

void FirstTimeConfig::setLSync2(int32_t length) { setSync2(syncPayload(length, 'b')); }

void FirstTimeConfig::setSync1(const QByteArray& payload) {
  const std::lock_guard lock(mutex_);
  sync1_ = payload;
}

void FirstTimeConfig::setSync2(const QByteArray& payload) {
  const std::lock_guard lock(mutex_);
  sync2_ = payload;
}

QByteArray FirstTimeConfig::sync1() const {
  const std::lock_guard lock(mutex_);
  return sync1_;
}

QByteArray FirstTimeConfig::sync2() const {
  const std::lock_guard lock(mutex_);
  return sync2_;
}

void FirstTimeConfig::setEncryptionKey(const std::optional<QByteArray>& key) {
  const std::lock_guard lock(mutex_);
  encryptionKey_ = key;
}

std::optional<QByteArray> FirstTimeConfig::encryptionKey() const {
  const std::lock_guard lock(mutex_);
  return encryptionKey_;
}

// A wait already under way keeps its old length; the watchdog reads the new values when its next
// phase begins.
void FirstTimeConfig::setDutyCycle(int sendingMs, int pauseMs) {
  const std::lock_guard lock(mutex_);
  sendingMs_ = sendingMs;
  pauseMs_ = pauseMs;
}

// Turns false as soon as a stop is requested, even if the sender is still finishing its batch.
bool FirstTimeConfig::isTransmitting() const { return !stopSending_.load(); }

bool FirstTimeConfig::isSuspended() const {
  const std::lock_guard lock(mutex_);
  return isSuspended_;
}

// A run in progress is ended and joined first, since assigning to a joinable std::thread would end
// the program. Calling this again therefore restarts the sending.
void FirstTimeConfig::transmitSettings() {
  const std::lock_guard run(runMutex_);
  stopLocked();
  {
    // Cleared before the threads exist, so a stop that follows at once is never lost.
    const std::lock_guard lock(mutex_);
    stopSending_ = false;
    isSuspended_ = false;
  }
  sendingThread_ = std::thread([this] { send(); });
  watchdogThread_ = std::thread([this] { transmitWatchdog(); });
}

void FirstTimeConfig::stopTransmitting() {
  DLOG("Stop transmitting");
  const std::lock_guard run(runMutex_);
  const char abortByte = 1;
  if (const ssize_t ret = write(abortPipe_[1], &abortByte, 1); ret != 1)
    throw OSFailureException("write", int(ret));
  stopLocked();
}

// The caller must hold runMutex_ and must not hold mutex_. When nothing runs, it returns at once.
void FirstTimeConfig::stopLocked() {
  if (!sendingThread_.joinable()) return;
  {
    // Setting the flag under the lock keeps a waiting thread from missing the wake-up between
    // testing its condition and going to sleep.
    const std::lock_guard lock(mutex_);
    stopSending_ = true;
  }
  wake_.notify_all();
  // The sender looks at the flag between batches, so this can block until the current batch is
  // out.
  sendingThread_.join();
  watchdogThread_.join();
}

// Each datagram gets its own socket. A failed send is logged and not repeated, as the next pass
// sends the same lengths again; datagrams_ counts those sent in full.
void FirstTimeConfig::sendData(const char* bytes, size_t length) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return;
  const ssize_t sent =
      sendto(fd, bytes, length, 0, reinterpret_cast<const sockaddr*>(&sockAddr_), sizeof sockAddr_);
  if (sent != ssize_t(length))
    DLOG("Send error!");
  else
    ++datagrams_;
  close(fd);
  if (const uint32_t pause = delay_.load(); pause > 0) usleep(pause);
}

void FirstTimeConfig::send() {
  const std::string filler(kFillerBytes, '1');
  const std::vector<uint32_t>& lengths = ftcData_->getPackets();
  while (!stopSending_) {
    // The settings are copied under the lock and the batch is sent without it, so setters do not
    // wait for the network and their changes take effect from the next batch.
    int32_t passes;
    QByteArray sync1;
    QByteArray sync2;
    {
      std::unique_lock lock(mutex_);
      if (isSuspended_) DLOG("The sending is suspended");
      // Waking on a stop as well as on the end of the suspension lets a suspended sender be joined
      // without waiting out the pause.
      wake_.wait(lock, [this] { return !isSuspended_ || stopSending_; });
      passes = nSetup_;
      sync1 = sync1_;
      sync2 = sync2_;
    }
    if (stopSending_) break;
    for (int pass = 0; pass < passes; ++pass) {
      // Each length is preceded by a sync datagram, sync1 at even positions and sync2 at odd ones.
      // With 4 passes over 10 lengths, a batch is 4 x 10 x 2 = 80 datagrams.
      for (size_t i = 0; i < lengths.size(); ++i) {
        const QByteArray& sync = i % 2 == 0 ? sync1 : sync2;
        sendData(sync.constData(), size_t(sync.size()));
        // The filler caps the size: an encoded length of 1700 would go out as 1600 bytes.
        sendData(filler.data(), std::min<size_t>(lengths[i], filler.size()));
      }
    }
    ++batches_;
  }
}

// Holds mutex_ except while waiting, when the condition variable releases it for the sender and
// the setters.
void FirstTimeConfig::transmitWatchdog() {
  std::unique_lock lock(mutex_);
  while (!stopSending_) {
    // The result is true for a stop and false when the sending time has run out, so a stop cuts
    // the wait short.
    if (wake_.wait_for(lock, std::chrono::milliseconds(sendingMs_),
                       [this] { return stopSending_.load(); })) {
      DLOG("The sending was stopped during work");
      return;
    }
    DLOG("Going to suspend the sending for %d seconds", pauseMs_ / 1000);
    // A batch under way is not cut off; the sender pauses when it next checks this flag.
    isSuspended_ = true;
    const bool stopped = wake_.wait_for(lock, std::chrono::milliseconds(pauseMs_),
                                        [this] { return stopSending_.load(); });
    // Cleared before the wake-up, and on a stop too, so that no suspension outlasts the watchdog.
    isSuspended_ = false;
    wake_.notify_all();
    if (stopped) {
      DLOG("The sending was stopped during the suspension");
      return;
    }
    DLOG("Suspension ended");
  }
}

// Puts a length byte before the data, fills up with zeros to a multiple of 32 and encrypts with
// AES-128. 5 bytes of data become 6, then 32; 32 bytes become 33, then 64.
QByteArray FirstTimeConfig::encryptData(const QByteArray& key, const QByteArray& data) {
  unsigned char aesKey[16] = {};
  // Key bytes after the 16th are ignored, and a shorter key is filled up with zeros.
  std::copy_n(key.constData(), std::min<qsizetype>(key.size(), 16), aesKey);
  QByteArray plain;
  plain.append(char(data.size() & 0xff));
  plain.append(data);
  if (plain.size() % 32 != 0) plain.append(QByteArray(32 - plain.size() % 32, '\0'));
  QByteArray out(plain.size() + 16, '\0');
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (!context) throw OSFailureException("malloc", 0);
  int produced = 0;
  int final = 0;
  // OpenSSL's own padding is off because the input already fills whole 16-byte blocks; with it on,
  // another block would be added. The chain stops at the first failing step, and the context is
  // freed either way before the result is tested.
  const bool ok =
      EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, aesKey, nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
      EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &produced,
                        reinterpret_cast<const unsigned char*>(plain.constData()),
                        int(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + produced,
                          &final) == 1;
  EVP_CIPHER_CTX_free(context);
  if (!ok) throw OSFailureException("CCCrypt failed!", -1);
  out.truncate(produced + final);
  return out;
}

QByteArray FirstTimeConfig::encryptData(const QByteArray& data) const {
  return encryptData(encryptionKey().value_or(QByteArray()), data);
}

}  // namespace onboarding
