/*
 * Runs WebSocketPushService over a real socket against the push server of a simulated world and
 * checks tokens, delivery, reconnection and limits. Retry and ping timers go through ManualClock,
 * so they fire only when a test advances it, while waitUntil() and quietFor() spend real time on
 * the network traffic. The usual path is start(), connected(), a fault or a delivery on the
 * server's side, then nextIn() to see the planned retry and advance() to let it happen. Recorder,
 * the service's delegate, keeps the tokens and pushes that the tests compare.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "account/user_login_model.h"
#include "certificate_authority.h"
#include "cloud_accounts.h"
#include "cloud_push_tokens.h"
#include "local_world.h"
#include "platform/config.h"
#include "platform/network_information.h"
#include "platform/testing/wait.h"
#include "platform/user_defaults.h"
#include "push_server.h"
#include "shell/user_bind_push_info.h"
#include "shell/web_socket_push_service.h"

namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

// Time moved by hand: a timer runs when the test advances past it.
class ManualClock : public PushClock {
 public:
  // The returned function only sets a flag shared with the timer; prune() removes the entry later.
  // Calling it after the timer has run is harmless, as the flag outlives the entry.
  std::function<void()> after(int ms, std::function<void()> work) override {
    auto cancelled = std::make_shared<bool>(false);
    timers_.push_back({now_ + ms, std::move(work), cancelled});
    return [cancelled] { *cancelled = true; };
  }
  // The delay of the next live timer from now; -1 when none.
  int64_t nextIn() {
    // A cancelled timer still in the list would otherwise be reported as the next one due.
    prune();
    if (timers_.empty()) return -1;
    return std::min_element(timers_.begin(), timers_.end(),
                            [](auto& a, auto& b) { return a.at < b.at; })
               ->at -
           now_;
  }
  // The time jumps to its end before any work runs, so a timer set by that work counts from the
  // new time. With a timer due at 1000, advance(30000) runs it, and a further 1000 asked for by
  // its work falls due at 31000, not at 2000.
  void advance(int64_t ms) {
    now_ += ms;
    for (;;) {
      // Repeated each round, because the work just run may have cancelled a timer that is also
      // due.
      prune();
      auto due = std::min_element(timers_.begin(), timers_.end(),
                                  [](auto& a, auto& b) { return a.at < b.at; });
      if (due == timers_.end() || due->at > now_) return;
      // The work is moved out and its entry erased before it runs, since it may call after(),
      // which can reallocate the list and leave the iterator dangling.
      auto work = std::move(due->work);
      timers_.erase(due);
      work();
    }
  }

 private:
  struct Timer {
    // An absolute time on the manual clock, not a delay.
    int64_t at;
    std::function<void()> work;
    std::shared_ptr<bool> cancelled;
  };
  void prune() {
    std::erase_if(timers_, [](const Timer& t) { return *t.cancelled; });
  }
  int64_t now_ = 0;
  std::vector<Timer> timers_;
};

// What the app's delegate does with the channel: keeps the tokens as text, counts the pushes.
class Recorder : public PushServiceDelegate {
 public:
  // A later token of the same kind replaces the earlier one.
  void didUpdatePushToken(PushKind kind, const QByteArray& token) override {
    tokens[kind] = PushService::tokenText(token);
  }
  void didReceivePush(PushKind kind, const QVariantMap& payload) override {
    pushes.emplace_back(kind, payload);
  }
  std::map<PushKind, QString> tokens;
  // In order of arrival, which the tests of several pushes rely on.
  std::vector<std::pair<PushKind, QVariantMap>> pushes;
};

// The server lives in world_ and outlasts each service, so its counters and held pushes carry over
// when a test starts a second service.
class PushChannel : public ::testing::Test {
 protected:
  // Tokens are kept in the user defaults between launches. Removing them makes each test begin as
  // a first launch.
  void SetUp() override {
    platform::UserDefaults::standard().remove(WebSocketPushService::kVoipTokenKey);
    platform::UserDefaults::standard().remove(WebSocketPushService::kRemoteTokenKey);
  }
  // Ends the service while the world, clock and network it uses still exist.
  void TearDown() override { service_.reset(); }

  // An empty url means the world's own push server. The delegate is set before start(), so it
  // misses nothing that starting hands over.
  WebSocketPushService& start(QUrl url = {}) {
    service_ = std::make_unique<WebSocketPushService>(
        url.isEmpty() ? QUrl(QString::fromStdString(world_->pushUrl())) : url, clock_, network_);
    service_->setDelegate(recorder_);
    service_->start();
    return *service_;
  }
  bool connected() {
    // Both ends must agree. The count of exactly one also fails while an earlier connection is
    // still open at the server.
    return waitUntil([&] { return service_->connected() && server().connectedClients() == 1; });
  }
  devsim::PushServer& server() { return world_->pushServer(); }
  std::string remoteToken() { return recorder_->tokens[PushKind::Remote].toStdString(); }
  int pushesSeen() { return static_cast<int>(recorder_->pushes.size()); }

  devsim::LocalWorld world_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<platform::FakeNetworkInformation> network_ =
      std::make_shared<platform::FakeNetworkInformation>();
  std::unique_ptr<WebSocketPushService> service_;
};

TEST_F(PushChannel, TokensAreMadeOnceKeptAndNamedOnConnect) {
  start();
  ASSERT_TRUE(connected());
  const QString voip = recorder_->tokens[PushKind::Voip];
  const QString remote = recorder_->tokens[PushKind::Remote];
  // 64 hexadecimal digits, two for each of the token's 32 bytes.
  EXPECT_EQ(voip.size(), 64);
  EXPECT_EQ(remote.size(), 64);
  EXPECT_NE(voip, remote);
  EXPECT_EQ(server().tokens(), (std::set<std::string>{voip.toStdString(), remote.toStdString()}));
  // The next launch hands over the same tokens.
  service_.reset();
  // Cleared so that the values compared below can only come from the second start. They are read
  // without waiting for a connection, so they must be handed over by the time start() returns.
  recorder_->tokens.clear();
  start();
  EXPECT_EQ(recorder_->tokens[PushKind::Voip], voip);
  EXPECT_EQ(recorder_->tokens[PushKind::Remote], remote);
}

// Covers the whole way from token upload to delivery: the push is addressed to the user, and the
// server has to find the device through the tokens bound before.
TEST_F(PushChannel, ABoundUsersRemotePushArrivesWithItsPayloadIntact) {
  start();
  ASSERT_TRUE(connected());
  // As the app does: the tokens' text under the upload keys, then both bound to the user.
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(UserBindPushInfo::kVoipTokenKey, recorder_->tokens[PushKind::Voip]);
  defaults.setString(UserBindPushInfo::kRemoteTokenKey, recorder_->tokens[PushKind::Remote]);
  defaults.setInteger(account::kIsLoginTypeKey, int64_t(account::LoginKind::Account));
  account::UserLoginModel::shareManager().setToken(QString::fromStdString(
      world_->accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
  UserBindPushInfo::bindVoipPush();
  UserBindPushInfo::bindRemotePush();
  // Both uploads must have arrived before a push to the user can find its token.
  ASSERT_TRUE(waitUntil([&] { return world_->pushTokens().uploads().size() == 2; }));
  // The login is shared by the process, so it is undone once the uploads no longer need it.
  defaults.remove(account::kIsLoginTypeKey);
  account::UserLoginModel::shareManager().setToken({});

  // Mixes what a conversion could damage: a number sent as text, characters outside ASCII, a whole
  // number, a fraction and a null.
  const char* payload =
      R"({"type":"5","uid":"PLDEVSIMDOORBELL0001","other":"eyJldmVudF90eXBlIjoiMTAifQ==",)"
      R"("aps":{"name":"Front door","message":"Unlocked — 門","badge":1},"n":[1,2.5,null]})";
  ASSERT_TRUE(world_->push(devsim::CloudAccounts::kDemoUser, "remote", payload));
  ASSERT_TRUE(waitUntil([&] { return pushesSeen() == 1; }));
  EXPECT_EQ(recorder_->pushes[0].first, PushKind::Remote);
  // Compared as JSON objects, so the order of the keys does not matter.
  EXPECT_EQ(QJsonObject::fromVariantMap(recorder_->pushes[0].second),
            QJsonDocument::fromJson(payload).object());
  EXPECT_TRUE(waitUntil([&] { return server().pending() == 0; }));  // acknowledged

  ASSERT_TRUE(world_->push(devsim::CloudAccounts::kDemoUser, "voip", R"({"guid":"g1"})"));
  ASSERT_TRUE(waitUntil([&] { return pushesSeen() == 2; }));
  EXPECT_EQ(recorder_->pushes[1].first, PushKind::Voip);
}

// While disconnected the push waits at the server. Reconnecting needs the clock's 1000 ms, which
// only advance() supplies, so nothing can arrive before that call.
TEST_F(PushChannel, ADropReconnectsOnTheClockAndThePushSentMeanwhileArrivesOnce) {
  start();
  ASSERT_TRUE(connected());
  server().dropConnections();
  ASSERT_TRUE(waitUntil([&] { return !service_->connected(); }));
  ASSERT_EQ(clock_->nextIn(), 1000);
  server().deliver("remote", remoteToken(), R"({"type":20})");
  quietFor(300);  // held by the server: a send to the closed socket would be back well within
  EXPECT_EQ(pushesSeen(), 0);
  clock_->advance(1000);
  ASSERT_TRUE(waitUntil([&] { return pushesSeen() == 1; }));
  // No push left pending means the acknowledgement reached the server, so it has no reason to send
  // the push again.
  EXPECT_TRUE(waitUntil([&] { return server().pending() == 0; }));
  quietFor(300);  // a second copy would follow the first on loopback well within this
  EXPECT_EQ(pushesSeen(), 1);
}

// Three pushes are sent while the channel is down: one call before the server's time moves, one
// after it, and a remote push that is as old as the first call.
TEST_F(PushChannel, AVoipPushIsHeldThirtySecondsARemoteOneUntilAcknowledged) {
  start();
  ASSERT_TRUE(connected());
  const std::string voip = recorder_->tokens[PushKind::Voip].toStdString();
  server().dropConnections();
  ASSERT_TRUE(waitUntil([&] { return !service_->connected(); }));
  server().deliver("voip", voip, R"({"guid":"stale"})");
  server().deliver("remote", remoteToken(), R"({"type":20})");
  // The server's clock is separate from clock_, so this ages the held pushes without firing the
  // service's retry. One second past the lifetime puts the first call just over it.
  server().advanceClock(devsim::PushServer::kVoipLifetime + std::chrono::seconds(1));
  server().deliver("voip", voip, R"({"guid":"fresh"})");
  clock_->advance(1000);
  ASSERT_TRUE(waitUntil([&] { return pushesSeen() == 2 && server().pending() == 0; }));
  quietFor(300);  // the stale call would come with the others on loopback well within this
  ASSERT_EQ(pushesSeen(), 2);
  // A set, as the order between the two kinds is not checked. A call is identified by its guid and
  // a remote push by its type, where the number 20 reads as "20".
  std::set<QString> seen;
  for (const auto& [kind, payload] : recorder_->pushes)
    seen.insert(payload.value(kind == PushKind::Voip ? "guid" : "type").toString());
  EXPECT_EQ(seen, (std::set<QString>{"fresh", "20"}));
}

// The manual clock is never advanced here, so the second connection can only come from the change
// of network.
TEST_F(PushChannel, TheNetworkComingBackReconnectsAtOnce) {
  using Reach = platform::NetworkInformation::Reachability;
  using Medium = platform::NetworkInformation::TransportMedium;
  network_->set(Reach::Online, Medium::WiFi);
  start();
  ASSERT_TRUE(connected());
  network_->set(Reach::Disconnected, Medium::Unknown);
  server().dropConnections();
  ASSERT_TRUE(waitUntil([&] { return !service_->connected(); }));
  network_->set(Reach::Online, Medium::Ethernet);  // the retry's second is not reached
  EXPECT_TRUE(connected());
}

// Two intervals are needed: the first sends a ping, and the second finds it unanswered and closes.
// The connection must therefore survive the first.
TEST_F(PushChannel, APingWithoutPongReconnects) {
  start();
  ASSERT_TRUE(connected());
  server().stall();
  clock_->advance(WebSocketPushService::kPingIntervalMs);  // the ping goes out
  EXPECT_TRUE(service_->connected());
  clock_->advance(WebSocketPushService::kPingIntervalMs);  // and no pong came
  // Checked without waiting, so the service must report the loss within the timer's own call
  // instead of waiting for the silent server to close.
  EXPECT_FALSE(service_->connected());
  EXPECT_EQ(clock_->nextIn(), WebSocketPushService::kFirstRetryMs);
  // Without this the stalled server would not answer the new connection either.
  server().release();
  clock_->advance(WebSocketPushService::kFirstRetryMs);
  EXPECT_TRUE(waitUntil([&] { return service_->connected(); }));
}

// A copy is recognised by its id: both are acknowledged as "p1", so the server stops holding them,
// but the delegate hears of one.
TEST_F(PushChannel, ADoubledDeliveryIsPostedOnce) {
  start();
  ASSERT_TRUE(connected());
  server().setDeliverTwice(true);
  server().deliver("remote", remoteToken(), R"({"type":0})");
  ASSERT_TRUE(waitUntil([&] { return server().acks().size() >= 2; }))  // both copies acked
      << "acks " << server().acks().size() << ", pending " << server().pending() << ", connected "
      << service_->connected() << ", clients " << server().connectedClients();
  EXPECT_EQ(server().acks(), (std::vector<std::string>{"p1", "p1"}));
  // Both copies have been acknowledged by now, so a second hand-over would already have been
  // counted.
  EXPECT_EQ(pushesSeen(), 1);
}

// The service's messages are bounded: one past the bound closes the channel, which reconnects
// on the clock, and is never handed over; one within it is.
TEST_F(PushChannel, AMessagePastTheBoundClosesTheChannel) {
  start();
  ASSERT_TRUE(connected());
  const auto payload = [](qint64 size) {
    return R"({"type":0,"pad":")" + std::string(size_t(size), 'a') + R"("})";
  };
  // Half the bound plus the few characters of JSON around it stays well within the limit.
  server().deliver("remote", remoteToken(), payload(WebSocketPushService::kMaxMessageBytes / 2));
  ASSERT_TRUE(waitUntil([&] { return pushesSeen() == 1; }));
  // The padding alone fills the bound, so the JSON around it takes the message past.
  server().deliver("remote", remoteToken(), payload(WebSocketPushService::kMaxMessageBytes));
  // The first retry's delay is the sign that the channel has closed and planned to reconnect.
  EXPECT_TRUE(waitUntil([&] { return clock_->nextIn() == 1000; }))
      << "still connected: " << service_->connected();
  EXPECT_FALSE(service_->connected());
  EXPECT_EQ(pushesSeen(), 1);
}

// A push past the bound is refused once and dropped for good by the service: the pushes after
// it arrive in order within a few seconds, whichever kind it was.
TEST_F(PushChannel, APushPastTheBoundIsDroppedOnceAndThoseAfterItArriveInOrder) {
  // One character over the bound before the surrounding JSON is added.
  const std::string pad(size_t(WebSocketPushService::kMaxMessageBytes) + 1, 'a');
  const struct {
    const char* kind;
    std::string oversized;
  } cases[] = {
      {"remote", R"({"type":20,"aps":{"message":")" + pad + R"("}})"},
      {"voip", R"({"guid":"g0","aps":{"name":")" + std::string(1 << 20, 'n') + R"("}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    recorder_->pushes.clear();
    start();
    ASSERT_TRUE(connected());
    // The server counts over its whole life, so each case compares with the counts from its own
    // start.
    const size_t connectsBefore = server().connections();
    const size_t refusedBefore = server().refused().size();
    const std::string token =
        recorder_->tokens[std::string(c.kind) == "voip" ? PushKind::Voip : PushKind::Remote]
            .toStdString();
    const std::string refused = server().deliver(c.kind, token, c.oversized);
    server().deliver(c.kind, token, R"({"type":20,"guid":"g1","aps":{"message":"first"}})");
    server().deliver(c.kind, token, R"({"type":20,"guid":"g2","aps":{"message":"second"}})");
    // Requires an empty queue too, or an oversized push that is still held would go unnoticed.
    const auto done = [&] { return pushesSeen() == 2 && server().pending() == 0; };
    int64_t waited = 0;
    // Each closing adds the planned retry to the total and advances past it. The allowance of 3000
    // ms covers the first two retries, 1000 and 2000.
    while (!done() && waited <= 3000) {
      ASSERT_TRUE(
          waitUntil([&] { return done() || (!service_->connected() && clock_->nextIn() > 0); }));
      if (done()) break;
      waited += clock_->nextIn();
      clock_->advance(clock_->nextIn());
    }
    EXPECT_TRUE(done()) << "after " << waited << " ms: " << pushesSeen() << " pushes, "
                        << server().pending() << " pending";
    EXPECT_LE(waited, 3000);
    ASSERT_EQ(pushesSeen(), 2);
    EXPECT_EQ(recorder_->pushes[0].second.value("guid"), "g1");
    EXPECT_EQ(recorder_->pushes[1].second.value("guid"), "g2");
    const auto refusedNow = server().refused();
    // Takes only the refusals added by this case, which must be the oversized push once and
    // neither of the two after it.
    EXPECT_EQ(std::vector<std::string>(refusedNow.begin() + refusedBefore, refusedNow.end()),
              std::vector<std::string>{refused});
    EXPECT_LE(server().connections() - connectsBefore, 1u) << "one reconnect at most";
    // The service goes first, so it cannot reconnect after the drop and be counted as a second
    // client in the next case.
    service_.reset();
    server().dropConnections();
  }
}

// A connection ended within seconds of opening, by the app or by the service, does not start
// the retry wait again at one second: over 100 s the channel connects a handful of times.
TEST_F(PushChannel, ConnectionsEndedRightAfterOpeningBackOff) {
  // The connection is ended from either side: the app closes it on an oversized message, or the
  // server closes it straight after opening.
  const struct {
    const char* name;
    bool serviceCloses;
  } cases[] = {{"every push too big", false}, {"the service closes at once", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    ASSERT_TRUE(connected());
    const std::string token = remoteToken();
    if (c.serviceCloses) {
      server().setCloseAtOnce(true);
      server().dropConnections();
    } else {
      const std::string pad(size_t(WebSocketPushService::kMaxMessageBytes) + 1, 'a');
      // Enough oversized pushes that one is still waiting at each reconnection during the 100
      // seconds.
      for (int i = 0; i < 20; ++i)
        server().deliver("remote", token, R"({"type":20,"pad":")" + pad + R"("})");
    }
    const size_t connectsBefore = server().connections();
    int64_t elapsed = 0;
    // With waits doubling from one second, six retries take 1 + 2 + 4 + 8 + 16 + 32 = 63 s, and
    // the next wait of 60 s would pass the 100 s. A wait that began again at one second after each
    // opening would give about a hundred connections.
    while (elapsed < 100000) {
      ASSERT_TRUE(waitUntil([&] { return !service_->connected() && clock_->nextIn() > 0; }))
          << "after " << elapsed << " ms";
      const int64_t step = clock_->nextIn();
      if (elapsed + step > 100000) break;
      elapsed += step;
      clock_->advance(step);
    }
    EXPECT_LE(server().connections() - connectsBefore, 8u);
    service_.reset();
    // Must be off before the next start(), or that connection would be closed at once as well.
    server().setCloseAtOnce(false);
    server().dropConnections();
  }
}

TEST_F(PushChannel, RetriesWaitOneSecondDoublingToAMinute) {
  // Listens only to be given a free port, then closes, so that connecting to it is refused each
  // time.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  start(QUrl(QStringLiteral("wss://127.0.0.1:%1/").arg(port)));
  std::vector<int64_t> waits;
  for (int attempt = 0; attempt < 9; ++attempt) {
    // The timer appears only after the attempt has failed on the real socket, so each round waits
    // for it before reading the delay.
    ASSERT_TRUE(waitUntil([&] { return clock_->nextIn() > 0; }));
    waits.push_back(clock_->nextIn());
    clock_->advance(waits.back());
  }
  // Doubling 32000 would give 64000, which is capped at 60000 and stays there.
  EXPECT_EQ(waits,
            (std::vector<int64_t>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
}

TEST_F(PushChannel, AnUntrustedCertificateIsRefused) {
  // The push host is now to be verified against a CA that did not sign its certificate.
  QTemporaryDir dir;
  const std::string otherCa = dir.filePath("other.pem").toStdString();
  devsim::writePem(otherCa, devsim::makeCertificates("other", {"127.0.0.1"}, {}).caPem);
  auto config = platform::Config::get();
  const QUrl url(QString::fromStdString(world_->pushUrl()));
  // Trust is looked up by host and port, so this replaces the CA for the push server's address
  // alone.
  config.trust[url.host().toStdString() + ":" + std::to_string(url.port())] = otherCa;
  platform::Config::set(config);
  start();
  ASSERT_TRUE(waitUntil([&] { return clock_->nextIn() == 1000; }));  // failed, retry planned
  EXPECT_FALSE(service_->connected());
  // The tokens are named on connecting, so an empty set shows that they were not sent to a host
  // that failed verification.
  EXPECT_TRUE(server().tokens().empty());
}

// The zero byte at the front must stay as "00", and a token of nothing but zero bytes must keep
// its full length instead of ending at the first one.
TEST(PushTokenText, IsLowercaseHexWithoutSeparators) {
  EXPECT_EQ(PushService::tokenText(QByteArray::fromHex("00AB10ff")), "00ab10ff");
  EXPECT_EQ(PushService::tokenText(QByteArray(32, '\0')), QString(64, '0'));
}

}  // namespace
