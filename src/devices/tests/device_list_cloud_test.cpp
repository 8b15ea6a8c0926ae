/*
 * Runs the device list, its push switches and its token requests end to end against a simulated
 * cloud and checks three places: what the callback was shown, what the shared models manager
 * holds, and what the cloud received or stored. DeviceListCloud signs in and starts refreshes;
 * DeviceListCloudDown adds the list kept on disk and a configuration pointing elsewhere;
 * PushSwitch starts from a loaded list and toggles its records. Tests poll for conditions, since
 * answers arrive after the calls return. The session token, user id and configuration are
 * process-wide, so the fixtures put them back after use.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <memory>
#include <utility>
#include <vector>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "certificate_authority.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/device_list_cache.h"
#include "devices/device_list_refresh.h"
#include "devices/device_list_view_model.h"
#include "devices/global_device_models_manager.h"
#include "local_world.h"
#include "platform/config.h"
#include "platform/testing/wait.h"
#include "platform/user_defaults.h"

namespace devices {
namespace {

using platform::testing::waitUntil;

// The list against a simulated cloud on free ports, signed in as the demo user.
class DeviceListCloud : public ::testing::Test {
 protected:
  // The token is set before the first refresh, as the requests carry it. finished_ counts the
  // callback's calls, so a test can tell a new end from an earlier one.
  void SetUp() override {
    signInAs(devsim::CloudAccounts::kDemoUser);
    refresh_ = DeviceListRefresh::create([this](const std::vector<DeviceModelPtr>& list) {
      shown_ = list;
      ++finished_;
    });
  }
  // The login model outlives the test; a token left behind would sign the next one in with a user
  // of a world that is gone.
  void TearDown() override { account::UserLoginModel::shareManager().setToken({}); }

  void signInAs(const char* user) {
    account::UserLoginModel::shareManager().setToken(
        QString::fromStdString(world_->accounts().userNamed(user)->token));
  }
  int64_t userId(const char* user) { return world_->accounts().userNamed(user)->id; }

  // Runs one refresh to its end.
  void refresh() {
    const int before = finished_;
    refresh_->getDeviceList();
    // Both conditions are needed: a request made during a run starts another, so the callback may
    // have come while the refresh is still busy. ASSERT_TRUE leaves this helper alone, and the
    // calling test goes on after a timeout.
    ASSERT_TRUE(waitUntil([&] { return finished_ > before && !refresh_->isRefreshing(); }, 20000));
  }

  static std::vector<QString> uids(const std::vector<DeviceModelPtr>& list) {
    std::vector<QString> out;
    for (const auto& m : list) out.push_back(m->uuid);
    return out;
  }

  devsim::World& world() { return *world_; }

  // Declared first and so destroyed last: the refresh goes before the cloud it talks to.
  devsim::LocalWorld world_;
  std::shared_ptr<DeviceListRefresh> refresh_;
  std::vector<DeviceModelPtr> shown_;
  int finished_ = 0;
};

TEST_F(DeviceListCloud, OwnDevicesThenSharedWithTokensFromTheRelay) {
  refresh();
  // The order is part of the check: the four own devices come first, then the three shared ones,
  // and later tests rely on those positions.
  const std::vector<QString> expected{QString::fromStdString(world().options().lanDeviceUid),
                                      "PLLOCK00000000000001",
                                      "PLCAM000000000000001",
                                      devsim::CloudDevices::kSecondDoorbell,
                                      "PLCAM000000000000002",
                                      devsim::CloudDevices::kSharedDoorbell,
                                      devsim::CloudDevices::kSharedLock};
  EXPECT_EQ(uids(shown_), expected);
  EXPECT_EQ(uids(GlobalDeviceModelsManager::shareManager().deviceModels()), expected);
  EXPECT_FALSE(shown_[3]->isShare);
  EXPECT_TRUE(shown_[4]->isShare);
  EXPECT_TRUE(shown_[4]->isAlarm_push);
  EXPECT_FALSE(shown_[6]->isVideo_intercom);
  EXPECT_TRUE(shown_[0]->img.startsWith("https://127.0.0.1:"));
  // Every record gets the token the relay accepts for its uid; the lock learns it is one.
  ASSERT_TRUE(waitUntil(
      [&] {
        // The list is shown before its tokens are there; the records are shared pointers and are
        // filled in afterwards, so polling the same shown_ sees them arrive.
        for (const auto& m : shown_)
          if (m->deviceAccessToken.isEmpty()) return false;
        return shown_[1]->isLock;
      },
      20000));
  for (const auto& m : shown_) {
    EXPECT_EQ(m->deviceAccessToken.toStdString(),
              world().devices().find(m->uuid.toStdString())->token());
  }
  EXPECT_FALSE(shown_[0]->isLock);
  // The learned state is stored under "lockState" plus the uid, which later spares the question to
  // the cloud.
  EXPECT_EQ(platform::UserDefaults::standard().string("lockStatePLLOCK00000000000001"), "isLock");
}

TEST_F(DeviceListCloud, AnotherUserSeesOnlyTheirDevices) {
  refresh();
  EXPECT_EQ(shown_.size(), 7u);
  signInAs(devsim::CloudDevices::kNeighbourUser);
  // reset() empties the shared manager at once, so the earlier user's lock cannot be found even
  // before the new list arrives.
  refresh_->reset();
  EXPECT_EQ(GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID("PLLOCK00000000000001"),
            nullptr);
  refresh();
  const std::vector<QString> neighbours{"PLCAM000000000000002",
                                        devsim::CloudDevices::kSharedDoorbell,
                                        devsim::CloudDevices::kSharedLock};
  EXPECT_EQ(uids(shown_), neighbours);
  EXPECT_EQ(uids(GlobalDeviceModelsManager::shareManager().deviceModels()), neighbours);
}

// The replies' bodies are read on the request client's thread and kept on main; a reset on main
// lets them go while that thread may still be letting go of its own copies (the thread sanitizer
// tells whether the two releases are ordered).
TEST_F(DeviceListCloud, ResetsRightAfterEachListLetGoOfItsRepliesOnMainAlone) {
  // The order of the two releases depends on thread timing, so one pass proves little; forty give
  // it many chances to go wrong.
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    refresh();
    ASSERT_EQ(shown_.size(), 7u);
    refresh_->reset();
    EXPECT_TRUE(GlobalDeviceModelsManager::shareManager().deviceModels().empty());
  }
}

TEST_F(DeviceListCloud, FailedOrUnreadableOwnListKeepsRowsWithoutDuplicates) {
  refresh();
  const auto before = uids(shown_);
  struct Case {
    int status;
    const char* body;
  } failures[] = {{500, R"({"message":"busy"})"}, {200, "not json"}};
  // Both failures leave the previous rows standing while the shared list still arrives, so a merge
  // that appended it to the kept rows would show three uids twice.
  for (const auto& f : failures) {
    world().cloud().setFailure("GET", "/v1/api/user/device", f.status, f.body);
    refresh();
    EXPECT_EQ(uids(shown_), before);
    EXPECT_EQ(uids(GlobalDeviceModelsManager::shareManager().deviceModels()), before);
  }
  world().cloud().setFailure("GET", "/v1/api/user/device", 0);
  refresh();
  EXPECT_EQ(uids(shown_), before);
}

TEST_F(DeviceListCloud, RefreshesDoNotOverlap) {
  world().cloud().setDelay("GET", "/v1/api/user/device", 300);
  refresh_->getDeviceList();
  refresh_->getDeviceList();
  refresh_->getDeviceList();
  // Three calls give two runs: the first starts at once, and the two made while it is held up for
  // 300 ms are folded into one that follows.
  ASSERT_TRUE(waitUntil([&] { return finished_ == 2 && !refresh_->isRefreshing(); }, 20000));
  EXPECT_EQ(shown_.size(), 7u);
  int ownFetches = 0;
  for (const auto& r : world().cloud().requests()) ownFetches += r.path == "/v1/api/user/device";
  EXPECT_EQ(ownFetches, 2);
}

TEST_F(DeviceListCloud, WithoutTokenTheRefreshEnds) {
  account::UserLoginModel::shareManager().setToken({});
  // refresh() itself asserts that the callback still comes; a refresh that gave up silently would
  // leave its caller waiting.
  refresh();
  EXPECT_TRUE(shown_.empty());
}

TEST_F(DeviceListCloud, InvalidTokenEndsTheRefresh) {
  world().accounts().setRejectTokens(true);
  refresh();
  EXPECT_TRUE(shown_.empty());
}

TEST_F(DeviceListCloud, EmptyAccountGivesEmptyList) {
  world().cloudDevices().clear(userId(devsim::CloudAccounts::kDemoUser));
  refresh();
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(GlobalDeviceModelsManager::shareManager().deviceModels().empty());
}

// The list while the cloud is out of reach or misbehaves, and the list kept on disk meanwhile.
class DeviceListCloudDown : public DeviceListCloud {
 protected:
  // The base sets up the world first, so that its configuration is what gets saved. flush()
  // precedes the removal, as a write still pending could otherwise bring the file back. The kept
  // list belongs to a user id, which the base does not set.
  void SetUp() override {
    DeviceListCloud::SetUp();
    world_config_ = platform::Config::get();
    DeviceListCache::flush();
    QFile::remove(DeviceListCache::path());
    account::UserLoginModel::shareManager().setUser_id(userId(devsim::CloudAccounts::kDemoUser));
  }
  void TearDown() override {
    platform::Config::set(world_config_);
    account::UserLoginModel::shareManager().setUser_id(0);
    DeviceListCloud::TearDown();
  }
  // Points the app at `url` instead of the world's cloud; `shortLimits` only where the fault
  // needs them, as a loaded machine may take longer for a TLS handshake or a megabyte.
  void cloudAt(const QString& url, bool shortLimits = false) {
    // Starts from the world's values and not the current ones, so settings of an earlier case do
    // not carry over.
    platform::ConfigValues down = world_config_;
    if (!url.isEmpty()) down.cloudBaseUrl = url.toStdString();
    if (shortLimits) {
      down.extra["http.silenceTimeoutMs"] = "300";
      down.extra["http.totalTimeoutMs"] = "600";
    }
    platform::Config::set(down);
  }
  int sharedListRequests() {
    int n = 0;
    for (const auto& r : world().cloud().requests()) n += r.path == "/v1/api/device/share/app";
    return n;
  }

  platform::ConfigValues world_config_;
};

TEST_F(DeviceListCloudDown, EachFailureIsReportedAndAFullListClearsIt) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  // Binding and closing yields a port that was free a moment ago, where a connection is refused.
  const quint16 refused = closed.serverPort();
  closed.close();
  // The certificate names the address that is called, so the connection fails on who signed it and
  // not on a wrong host name.
  const devsim::CertificateSet other = devsim::makeCertificates("impostor", {"127.0.0.1"}, {});
  devsim::HttpsServer impostor(other.serverCertPem, other.serverKeyPem);
  const uint16_t impostorPort = impostor.start("127.0.0.1", 0);
  devsim::HttpsServer& cloud = world().cloud();
  const char* own = "/v1/api/user/device";

  struct Case {
    const char* name;
    QString url;                         // empty: the world's cloud
    std::function<void(bool on)> fault;  // on the world's cloud
    account::HttpFailure failure;
    bool sharedAsked;  // a cloud out of reach is not asked a second time
  };
  // An answer held for 60 s would outlast the 20 s that refresh() waits, so that case depends on
  // the short limits. The too-large body is limit + 2 bytes of valid JSON, an empty array padded
  // with blanks, so it would parse as a list if its size were not refused.
  const Case cases[] = {
      {"refused",
       QStringLiteral("https://127.0.0.1:%1/v1/api/").arg(refused),
       {},
       account::HttpFailure::NoConnection,
       false},
      {"wrong certificate",
       QStringLiteral("https://127.0.0.1:%1/v1/api/").arg(impostorPort),
       {},
       account::HttpFailure::NotTrusted,
       false},
      {"never answers",
       {},
       [&](bool on) { cloud.setDelay("GET", own, on ? 60'000 : 0); },
       account::HttpFailure::NoAnswer,
       false},
      {"trickles",
       {},
       [&](bool on) { cloud.setTrickle("GET", own, on ? 100 : 0); },
       account::HttpFailure::NoAnswer,
       false},
      {"misconfigured", QStringLiteral("::nowhere"), {}, account::HttpFailure::BadAddress, false},
      {"too large",
       {},
       [&](bool on) {
         cloud.setFailure("GET", own, on ? 200 : 0,
                          "[" + std::string(account::kListReplyLimit, ' ') + "]", "text/html");
       },
       account::HttpFailure::TooLarge,
       true},
      {"server error",
       {},
       [&](bool on) { cloud.setFailure("GET", own, on ? 500 : 0, R"({"message":"busy"})"); },
       account::HttpFailure::BadReply,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloudAt(c.url, c.failure == account::HttpFailure::NoAnswer);
    if (c.fault) c.fault(true);
    const int sharedBefore = sharedListRequests();
    refresh();
    EXPECT_EQ(refresh_->failure(), c.failure);
    // A bad or oversized answer proves the cloud reachable, so the shared list is still asked for;
    // without an answer the refresh ends after the first request.
    EXPECT_EQ(sharedListRequests() > sharedBefore, c.sharedAsked);
    if (c.fault) c.fault(false);
    platform::Config::set(world_config_);
  }
  refresh();
  EXPECT_FALSE(refresh_->failure());
  EXPECT_EQ(shown_.size(), 7u);
}

TEST_F(DeviceListCloudDown, TheLastListIsKeptForItsUserAndShownWhileTheCloudIsDown) {
  refresh();
  const auto fresh = uids(shown_);
  ASSERT_EQ(fresh.size(), 7u);
  EXPECT_TRUE(refresh_->listTime().isValid());
  // Written whole for its owner alone; no temporary file is left beside it.
  DeviceListCache::flush();
  // In Qt's permission bits 0x0070 is the group and 0x0007 everyone else, so the mask must find
  // nothing.
  EXPECT_EQ(QFile::permissions(DeviceListCache::path()) & 0x0077, 0);
  // The pattern also matches names that merely start like the cache file, so a leftover temporary
  // would raise the count to 2.
  EXPECT_EQ(QDir(QFileInfo(DeviceListCache::path()).path())
                .entryList({"device-list*"}, QDir::Files)
                .size(),
            1);
  const QDateTime savedAt =
      DeviceListCache::load(userId(devsim::CloudAccounts::kDemoUser))->savedAt;

  struct Case {
    const char* name;
    const char* user;  // whose session the app starts with
    const char* file;  // replaces the kept file; nullptr: left as saved
    std::vector<QString> shown;
  };
  // The damaged case comes last because it overwrites the file that the two before it need as it
  // was saved.
  const Case cases[] = {
      {"same user", devsim::CloudAccounts::kDemoUser, nullptr, fresh},
      {"another user", devsim::CloudDevices::kNeighbourUser, nullptr, {}},
      {"damaged file", devsim::CloudAccounts::kDemoUser, "{\"user_id\":", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file) {
      QFile file(DeviceListCache::path());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.file);
    }
    // A new start of the app, with the cloud refusing.
    account::UserLoginModel::shareManager().setUser_id(userId(c.user));
    // Drops the rows in memory, so what appears next can have come from disk alone.
    refresh_->reset();
    cloudAt(QStringLiteral("https://127.0.0.1:1/v1/api/"));
    refresh();
    EXPECT_EQ(uids(shown_), c.shown);
    EXPECT_EQ(uids(GlobalDeviceModelsManager::shareManager().deviceModels()), c.shown);
    EXPECT_EQ(refresh_->failure(), account::HttpFailure::NoConnection);
    EXPECT_EQ(refresh_->listTime().isValid(), !c.shown.empty());
    if (!c.shown.empty()) {
      EXPECT_EQ(refresh_->listTime(), savedAt);
      EXPECT_EQ(shown_[0]->name, "Front door");
      // A second failure keeps the kept rows, still marked by their time.
      refresh();
      EXPECT_EQ(uids(shown_), c.shown);
      EXPECT_EQ(refresh_->listTime(), savedAt);
    }
    platform::Config::set(world_config_);
  }
  // Back in reach: the cloud's list, current again.
  account::UserLoginModel::shareManager().setUser_id(userId(devsim::CloudAccounts::kDemoUser));
  refresh();
  EXPECT_EQ(uids(shown_), fresh);
  EXPECT_FALSE(refresh_->failure());
  EXPECT_GT(refresh_->listTime(), savedAt);
}

// Half a list at a new start: the part the cloud could not give is shown from the kept list and
// marked with its time; the part that arrived whole replaces the kept one.
TEST_F(DeviceListCloudDown, APartThatCouldNotBeFetchedComesFromTheKeptList) {
  refresh();
  const auto all = uids(shown_);
  ASSERT_EQ(all.size(), 7u);
  const std::vector<QString> keptOwn(all.begin(), all.begin() + 4);
  const std::vector<QString> keptShared(all.begin() + 4, all.end());
  const QDateTime savedAt =
      DeviceListCache::load(userId(devsim::CloudAccounts::kDemoUser))->savedAt;
  // Since then the neighbour took back the lock.
  world().cloudDevices().unshare(devsim::CloudDevices::kSharedLock,
                                 userId(devsim::CloudAccounts::kDemoUser));
  // The lock closes the shared part, so dropping the last element gives what the cloud now
  // returns.
  const std::vector<QString> cloudShared(keptShared.begin(), keptShared.end() - 1);
  const std::string busy = "<html><body><h1>500 Internal Server Error</h1></body></html>";
  const std::string huge = "[" + std::string(account::kListReplyLimit, ' ') + "]";

  struct Case {
    const char* name;
    const char* route;
    int status;
    // A reference: busy and huge are declared above and outlive the cases.
    const std::string& body;
    account::HttpFailure failure;
    std::vector<QString> own;
    std::vector<QString> shared;
  };
  // With the own list failing, the shared part comes from the cloud, lock gone; with the shared
  // list failing, the kept part still has the lock. The third case works because the partial
  // refreshes before it did not replace the kept list: otherwise the lock would be missing there.
  const Case cases[] = {
      {"own list: server error", "/v1/api/user/device", 500, busy, account::HttpFailure::BadReply,
       keptOwn, cloudShared},
      {"own list: too large", "/v1/api/user/device", 200, huge, account::HttpFailure::TooLarge,
       keptOwn, cloudShared},
      {"shared list: server error", "/v1/api/device/share/app", 500, busy,
       account::HttpFailure::BadReply, keptOwn, keptShared},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the rows of the previous case would still be in memory and hide whether the
    // kept list was read.
    refresh_->reset();
    world().cloud().setFailure("GET", c.route, c.status, c.body, "text/html");
    std::vector<QString> expected = c.own;
    expected.insert(expected.end(), c.shared.begin(), c.shared.end());
    // A second refresh that fails the same way keeps what the first showed.
    for (int run = 0; run < 2; ++run) {
      refresh();
      EXPECT_EQ(uids(shown_), expected);
      EXPECT_EQ(uids(GlobalDeviceModelsManager::shareManager().deviceModels()), expected);
      EXPECT_EQ(refresh_->failure(), c.failure);
      // One part being current is not enough to renew the time; the list stays dated by the part
      // that was kept.
      EXPECT_EQ(refresh_->listTime(), savedAt);
    }
    world().cloud().setFailure("GET", c.route, 0);
  }
  refresh();
  std::vector<QString> current = keptOwn;
  current.insert(current.end(), cloudShared.begin(), cloudShared.end());
  EXPECT_EQ(uids(shown_), current);
  EXPECT_FALSE(refresh_->failure());
  EXPECT_GT(refresh_->listTime(), savedAt);
}

// Pushes of own devices: the last requested state wins, refusals go back.
class PushSwitch : public DeviceListCloud {
 protected:
  void SetUp() override {
    DeviceListCloud::SetUp();
    refresh();
  }
  DeviceModelPtr row(const char* uid) {
    return GlobalDeviceModelsManager::shareManager().getDeviceModelWithUID(uid);
  }
  bool cloudPush(const char* uid) {
    // Reads the cloud's own record, so a test can tell a stored write from one that merely changed
    // the model. A uid that is not there reads as false.
    for (const auto& d : world().cloudDevices().devices())
      if (d.uid == uid) return d.push;
    return false;
  }
  bool sharePush(const char* uid) {
    for (const auto& s : world().cloudDevices().shares())
      if (s.uid == uid) return s.status;
    return false;
  }
  // Collects what the switch is told to show.
  DeviceListRequests::ShowSwitch recorder() {
    return [this](bool on) { shownStates_.push_back(on); };
  }
  std::vector<bool> shownStates_;
};

TEST_F(PushSwitch, OwnWriteStoresOrReverts) {
  const auto cam = row("PLCAM000000000000001");
  ASSERT_TRUE(cam && cam->is_Push);
  EXPECT_GE(cam->device_id, 3000000000LL);
  refresh_->requests().setalarmPushWithSwithButton(false, cam, recorder());
  ASSERT_TRUE(waitUntil([&] { return shownStates_.size() == 1; }, 20000));
  EXPECT_EQ(shownStates_, std::vector<bool>{false});
  EXPECT_FALSE(cam->is_Push);
  EXPECT_FALSE(cloudPush("PLCAM000000000000001"));

  // Refusals: an error word, and "success" sent as something other than JSON.
  struct Case {
    const char* body;
  } refusals[] = {{R"({"message":"error"})"}, {R"({"message":"invalid token"})"}};
  // The stored state is off by now, so a refused switch-on has to be answered with false, and the
  // model has to stay off. The status is 200 in both cases: the message in the body decides.
  for (const auto& c : refusals) {
    shownStates_.clear();
    world().cloud().setFailure("PUT", "/v1/api/user/device/{device_id}", 200, c.body);
    refresh_->requests().setalarmPushWithSwithButton(true, cam, recorder());
    ASSERT_TRUE(waitUntil([&] { return shownStates_.size() == 1; }, 20000));
    EXPECT_EQ(shownStates_, std::vector<bool>{false}) << c.body;
    EXPECT_FALSE(cam->is_Push);
  }
}

TEST_F(PushSwitch, WriteGoesToTheFullSixtyFourBitId) {
  // 3000000000 lies above 2147483647; cut to a signed 32-bit number it would become -1294967296
  // and the write would miss this record. The push state starts as false, so the true found at the
  // end comes from the write.
  const auto cloud =
      world().cloudDevices().add({3000000000LL + 0, userId(devsim::CloudAccounts::kDemoUser),
                                  "PLCAM000000000000077", "Attic", "3", false});
  ASSERT_EQ(cloud.id, 3000000000LL);
  refresh();
  const auto attic = row("PLCAM000000000000077");
  ASSERT_TRUE(attic);
  EXPECT_EQ(attic->device_id, 3000000000LL);
  refresh_->requests().setalarmPushWithSwithButton(true, attic, recorder());
  ASSERT_TRUE(waitUntil([&] { return !shownStates_.empty(); }, 20000));
  EXPECT_EQ(shownStates_, std::vector<bool>{true});
  EXPECT_TRUE(cloudPush("PLCAM000000000000077"));
}

TEST_F(PushSwitch, TwoQuickTogglesEndInTheLastRequestedState) {
  const auto cam = row("PLCAM000000000000001");
  world().cloud().setDelay("PUT", "/v1/api/user/device/{device_id}", 200);
  refresh_->requests().setalarmPushWithSwithButton(false, cam, recorder());
  refresh_->requests().setalarmPushWithSwithButton(true, cam, recorder());
  ASSERT_TRUE(waitUntil([&] { return !shownStates_.empty(); }, 20000));
  platform::testing::quietFor(600);  // 3x the 200 ms the cloud holds each write
  // The overtaken toggle gets no answer of its own: the switch would jump to off and back if false
  // were shown before true.
  EXPECT_EQ(shownStates_, std::vector<bool>{true});
  EXPECT_TRUE(cam->is_Push);
}

// Both switches of a record write the whole record: while one write is out the next waits, so
// the cloud stores them in the order made, each with the other switch's stored value.
TEST_F(PushSwitch, WritesToOneRecordLeaveOneAtATimeInOrder) {
  const auto cam = row("PLCAM000000000000001");
  ASSERT_TRUE(cam && cam->is_Push && !cam->offlinePush);
  const char* route = "/v1/api/user/device/{device_id}";
  world().cloud().setDelay("PUT", route, 1000);
  // Looks at the request bodies and not at the stored record, as the order and the values of the
  // single writes are what is tested.
  const auto puts = [&] {
    std::vector<std::pair<int, int>> out;  // push and ispush of each write, as the cloud saw them
    for (const auto& r : world().cloud().requests()) {
      if (r.method != "PUT") continue;
      const auto body = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
      out.emplace_back(body.value("push").toInt(), body.value("ispush").toInt());
    }
    return out;
  };
  refresh_->requests().setalarmPushWithSwithButton(false, cam, recorder());
  refresh_->requests().setOfflinePushWithSwithButton(true, cam, recorder());
  refresh_->requests().setalarmPushWithSwithButton(true, cam, recorder());
  ASSERT_TRUE(waitUntil([&] { return !puts().empty(); }));
  platform::testing::quietFor(300);  // a hop over loopback; the first answer is 1 s away
  // One write is out and two wait. Sent together, all three would be here by now, long before the
  // first answer.
  EXPECT_EQ(puts().size(), 1u);

  // Three writes give two answers, as the first alarm toggle was overtaken by the third call.
  ASSERT_TRUE(waitUntil([&] { return shownStates_.size() == 2; }));
  // Push goes off with offline push still 0; then offline push goes on beside the stored push 0;
  // then push returns beside the stored 1. Had the second write been built from the values before
  // the first, it would have sent {1, 1} and undone the first.
  EXPECT_EQ(puts(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(shownStates_, (std::vector<bool>{true, true}));
  EXPECT_TRUE(cam->is_Push && cam->offlinePush);
  for (const auto& d : world().cloudDevices().devices()) {
    if (d.uid == "PLCAM000000000000001") {
      EXPECT_TRUE(d.push && d.offlinePush);
    }
  }
}

TEST_F(PushSwitch, SharedWriteStoresOrReverts) {
  // Shared records have their own request and route; the state is stored with the share, which is
  // why sharePush() is asked here.
  const auto shared = row("PLCAM000000000000002");
  ASSERT_TRUE(shared && shared->isShare && shared->is_Push);
  refresh_->requests().setBeShareAlarmPushWithSwitchButton(false, shared, recorder());
  ASSERT_TRUE(waitUntil([&] { return shownStates_.size() == 1; }, 20000));
  EXPECT_EQ(shownStates_.back(), false);
  EXPECT_FALSE(sharePush("PLCAM000000000000002"));

  world().cloud().setFailure("PUT", "/v1/api/device/share/per/{uid}", 500, "oops");
  refresh_->requests().setBeShareAlarmPushWithSwitchButton(true, shared, recorder());
  ASSERT_TRUE(waitUntil([&] { return shownStates_.size() == 2; }, 20000));
  EXPECT_EQ(shownStates_.back(), false);
  EXPECT_FALSE(shared->is_Push);
}

TEST_F(DeviceListCloud, TokenRequestCompletesOnceEvenOnFailure) {
  auto unknown = std::make_shared<DeviceModel>();
  unknown->uuid = "PLNOSUCHDEVICE000001";
  unknown->deviceAccessToken = "old";
  int calls = 0;
  QString seen = "unset";
  // The cloud does not know this uid, so the request fails. The callback still comes, with a null
  // token, and the token already in the model is kept.
  DeviceListViewModel::getDeviceAccessTokenWithDeviceModel(unknown, [&](const QString& token) {
    ++calls;
    seen = token;
  });
  ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 20000));
  // A second answer would come from the same reply, well within this.
  platform::testing::quietFor(100);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(seen.isNull());
  EXPECT_EQ(unknown->deviceAccessToken, "old");
}

// A uid that did not come through the list (a push's) still goes into the request path as one
// segment: the user's token reaches the endpoint named, or the request does not leave.
TEST_F(DeviceListCloud, AHostileUidStaysOneSegmentOfTheTokenPath) {
  struct Case {
    QString uid;
    const char* segment;  // as sent; nullptr: nothing is sent
  };
  // Reserved and non-ASCII characters are percent-encoded as UTF-8, and a percent sign becomes
  // %25, so "%2e%2e" arrives as text and not as "..". Encoding cannot help for "." and "..", whose
  // dots stay as they are and would be resolved away as path steps, nor for an empty uid, so those
  // requests are not sent.
  const Case cases[] = {
      {"../../tmp/x", "..%2F..%2Ftmp%2Fx"},
      {"..", nullptr},
      {".", nullptr},
      {"", nullptr},
      {"a?b#c", "a%3Fb%23c"},
      {"%2e%2e", "%252e%252e"},
      {"a b", "a%20b"},
      {QString::fromUtf8("\xc3\xa9"), "%C3%A9"},
      {devsim::CloudDevices::kSecondDoorbell, devsim::CloudDevices::kSecondDoorbell},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uid.toStdString());
    auto model = std::make_shared<DeviceModel>();
    model->uuid = c.uid;
    const size_t before = world().cloud().requests().size();
    int calls = 0;
    DeviceListViewModel::getDeviceAccessTokenWithDeviceModel(model,
                                                             [&](const QString&) { ++calls; });
    // The callback comes in the cases without a request too, so waiting for it ends both kinds.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 20000));
    const auto requests = world().cloud().requests();
    if (!c.segment) {
      EXPECT_EQ(requests.size(), before);
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().target,
              std::string("/v1/api/user/device/all/") + c.segment + "/token");
  }
}

TEST_F(DeviceListCloud, CachedLockSendsNoRequest) {
  auto gate = std::make_shared<DeviceModel>();
  gate->uuid = "PLCACHEDLOCK00000001";
  platform::UserDefaults::standard().setString(DeviceListRequests::lockStateKey(gate->uuid),
                                               "isLock");
  // The check follows with no wait: the stored "isLock" is taken during the call itself.
  refresh_->requests().getDeviceStateWithModel(gate);
  EXPECT_TRUE(gate->isLock);
  for (const auto& r : world().cloud().requests()) EXPECT_NE(r.path, "/v1/api/app/door/lock");
}

}  // namespace
}  // namespace devices
