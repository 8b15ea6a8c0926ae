/*
 * Runs the Avahi-backed browser against a real daemon and checks that a published HTTP service
 * comes back resolved. The fixture starts a private D-Bus bus first and the Avahi daemon second,
 * because the daemon registers on that bus, and points the process at it through an environment
 * variable. publish() then plays the device through an Avahi client of its own, and the browser
 * finds that service through the same daemon. Teardown goes in reverse and has to cope with a
 * setup that ended early.
 */
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <optional>

#include "onboarding/avahi_service_browser.h"
#include "onboarding/smart_config_discover_mdns.h"
#include "platform/testing/child_process.h"
#include "platform/testing/wait.h"

namespace onboarding {
namespace {

// A system bus and an Avahi daemon of this test's own, in the test program's own network (its
// loopback, made multicast-capable), so nothing is announced anywhere else.
class AvahiInOwnNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    // Changing interface flags and mounting need root. A skip here still runs TearDown(), which is
    // why that checks each pointer before use.
    if (::geteuid() != 0 ||
        QStandardPaths::findExecutable("avahi-daemon", {"/usr/sbin"}).isEmpty() ||
        QStandardPaths::findExecutable("dbus-daemon").isEmpty())
      GTEST_SKIP() << "needs root in its own network, avahi-daemon and dbus-daemon";
    ASSERT_TRUE(loopbackMulticast());
    const QString bus = dir_.filePath("bus");
    write("bus.conf",
          "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
          "\"http://www.freedesktop.org/standards/dbus/1.0/"
          "busconfig.dtd\"><busconfig><type>system</type>"
          "<listen>unix:path=" +
              bus +
              "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
              "<allow receive_sender=\"*\"/></policy></busconfig>");
    write(
        "avahi.conf",
        "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
        "[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\npublish-workstation=no\n");
    dbus_.emplace(
        QStringList{"dbus-daemon", "--config-file=" + dir_.filePath("bus.conf"), "--nofork"},
        dir_.filePath("dbus.log"));
    ASSERT_TRUE(dbus_->started());
    // The socket file appears once the bus listens; the daemon started below needs it to be there.
    ASSERT_TRUE(platform::testing::waitUntil([&] { return QFile::exists(bus); }));
    // libdbus takes the system bus's address from this variable, so it is set before the daemon
    // starts and before a client connects.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus).toUtf8());
    // The daemon's pid file and socket sit at a fixed place: a mount of its own keeps another
    // test program's daemon (or the machine's) from refusing this one.
    avahi_.emplace(
        QStringList{"unshare", "--mount", "--propagation", "private", "sh", "-c",
                    "mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon && "
                    "exec \"$0\" \"$@\"",
                    QStandardPaths::findExecutable("avahi-daemon", {"/usr/sbin"}), "-f",
                    dir_.filePath("avahi.conf"), "--no-drop-root", "--no-chroot", "--no-rlimits"},
        dir_.filePath("avahi.log"));
    // "sh -c" takes the word after the script as $0 and the rest as $@, so the exec turns the
    // shell into avahi-daemon with its options.
    ASSERT_TRUE(avahi_->started());
    ASSERT_TRUE(platform::testing::waitUntil(
        [&] { return avahi_->output().contains("Server startup complete"); }));
  }
  void TearDown() override {
    // The poll's thread is stopped first: it dispatches on the client's connection.
    if (poll_) avahi_threaded_poll_stop(poll_);
    // The group belongs to the client and the client uses the poll, so they are freed in that
    // order; the daemon and then its bus go last.
    if (group_) avahi_entry_group_free(group_);
    if (client_) avahi_client_free(client_);
    if (poll_) avahi_threaded_poll_free(poll_);
    avahi_.reset();
    dbus_.reset();
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }

  // SIOCSIFFLAGS replaces the whole set of flags, so the present ones are read first and written
  // back with the two added. If the read fails, "ok &&" keeps the unread flags from being written.
  static bool loopbackMulticast() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    // The request starts zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // NUL-terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_MULTICAST | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
  }
  void write(const char* name, const QString& text) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }

  // Announces an HTTP service on the loopback through the daemon.
  void publish(const char* name, const char* txt) {
    poll_ = avahi_threaded_poll_new();
    int error = 0;
    // Without the no-fail flag the client is created only if the daemon already answers, hence the
    // wait for its startup in SetUp().
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), nullptr,
                               nullptr, &error);
    ASSERT_TRUE(client_) << avahi_strerror(error);
    avahi_threaded_poll_start(poll_);
    // From here the poll's thread may dispatch on the client, so calls on the client and group are
    // made under the lock.
    avahi_threaded_poll_lock(poll_);
    group_ = avahi_entry_group_new(client_, nullptr, nullptr);
    ASSERT_TRUE(group_);
    // The null domain and host stand for the daemon's defaults; the last null ends the list of TXT
    // strings.
    ASSERT_EQ(avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET,
                                            AvahiPublishFlags(0), name, "_http._tcp", nullptr,
                                            nullptr, 80, txt, nullptr),
              0);
    // Nothing is announced before the commit. Registration then goes on in the background, so the
    // test has to wait for the result.
    ASSERT_EQ(avahi_entry_group_commit(group_), 0);
    avahi_threaded_poll_unlock(poll_);
  }

  QTemporaryDir dir_;
  std::optional<platform::testing::SpawnedDaemon> dbus_, avahi_;
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
};

TEST_F(AvahiInOwnNetwork, FindsAndResolvesAnAnnouncedDevice) {
  publish("Porchlight doorbell@17000000001", "srcvers=1D90645");
  AvahiBrowser browser;
  ASSERT_TRUE(browser.connected());
  std::vector<ResolvedService> seen;
  browser.startBrowsing("_http._tcp", [&](const ResolvedService& s) { seen.push_back(s); });
  ASSERT_TRUE(platform::testing::waitUntil([&] { return !seen.empty(); }));
  const ResolvedService& service = seen.back();
  EXPECT_EQ(service.instanceName, "Porchlight doorbell@17000000001");
  // One of the loopback's addresses (this program also puts a hotspot's on it).
  const QString address = SmartConfigDiscoverMDNS::resolveAddress(service.addresses);
  EXPECT_TRUE(address == "127.0.0.1" || address == "192.168.1.1") << address.toStdString();
  EXPECT_EQ(service.txt.at("srcvers"), "1D90645");
  EXPECT_TRUE(SmartConfigDiscoverMDNS::matches(service, "17000000001"));
  // "seen" is destroyed before "browser", being declared after it, so browsing is stopped while
  // the callback's target still exists.
  browser.stop();
}

}  // namespace
}  // namespace onboarding
