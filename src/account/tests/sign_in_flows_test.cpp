/*
 * Runs the three sign-in roads (account, WeChat and Facebook) against a simulated cloud and
 * provider server, with a recording screen in place of the real one. A test usually sets the typed
 * texts or the servers' answers, starts a road, waits for it to end, and then compares the
 * screen's events, the stored login keys and the requests that arrived. Replies come later than
 * the call that starts a road, so results are read only after settle(), waitUntil or a drained
 * main queue. The browser, the WeChat delegate, the user defaults and the log sink are shared by
 * the whole process, so they are set again or cleared around the tests.
 */
#include "account/sign_in_flows.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>
#include <QUrlQuery>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "account/app_messages.h"
#include "account/app_url_entry.h"
#include "account/external_browser.h"
#include "account/user_login_model.h"
#include "certificate_authority.h"
#include "cloud_accounts.h"
#include "cloud_fixture.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/strings.h"
#include "platform/user_defaults.h"

namespace account {
namespace {

using platform::testing::quietFor;
using platform::testing::waitUntil;

// The sign-in screen as the roads see it: what was typed, and what they did to it.
struct FakeScreen : SignInFlowsHost {
  // Tests may change these two while a request is under way, to show which texts the road really
  // used.
  QString username;
  QString password;
  // One list for everything, so that a test can compare the exact order. "posted" is added by the
  // fixture's notification observer and not by a host call, which places the notification among
  // the screen's own events.
  std::vector<std::string> events;  // "tip:<text>", "start", "stop", "push", "dismiss", "posted"
  // Counted apart from the events so that settle() can tell a road still running from one that has
  // ended.
  int starts = 0;
  int stops = 0;

  QString typedUsername() const override { return username; }
  QString typedPassword() const override { return password; }
  void showTips(const QString& text) override { events.push_back("tip:" + text.toStdString()); }
  void startIndicator() override {
    ++starts;
    events.push_back("start");
  }
  void stopIndicator() override {
    ++stops;
    events.push_back("stop");
  }
  void passwordRefused() override { events.push_back("refused"); }
  void pushDeviceList() override { events.push_back("push"); }
  void dismissSignIn() override { events.push_back("dismiss"); }
  // There is no window in these tests for a road to present anything on.
  QWidget* presentingScreen() override { return nullptr; }

  // Returns the texts alone, in order: "tip:abc" gives "abc". The rfind from position 0 is a test
  // for the prefix.
  std::vector<std::string> tips() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.rfind("tip:", 0) == 0) out.push_back(e.substr(4));
    return out;
  }
  // Matches a whole event, so a tip is found only when its "tip:" prefix is given as well.
  bool has(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
};

// Looks the text up as the app does, so the expectations hold whatever wording the string table
// has.
std::string tip(const char* key) { return platform::Strings::get(key).toStdString(); }

class SignInFlowsTest : public testing::CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    // Set anew for each test, because a test may have left a browser of its own in this shared
    // place.
    ExternalBrowser::setShared(std::make_shared<DirectBrowser>());
    flows = SignInFlows::create(&screen);
    // The manager is shared and hands WeChat's answers to its delegate, so it has to point at the
    // flows of this test and not at those of the test before.
    WeChatApiManneger::shareManager().setDelegate(flows);
    platform::UserDefaults::standard().remove(kIsLoginTypeKey);
    // WeChat keys left by an earlier test would let the checks on stored tokens pass without a new
    // sign-in.
    for (const char* key : {"access_token", "openid", "refresh_token"})
      platform::UserDefaults::standard().remove(key);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "userReLoginSuccess", [this](const auto&) { screen.events.push_back("posted"); });
  }
  // The observer and the flows both hold on to this fixture, so they are cut loose before it is
  // destroyed. A reply that arrives late then finds no screen to write to.
  void TearDown() override {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    flows->detachHost();
    AppMessages::setPresenter({});
  }

  // Waits until the indicator has stopped as often as it started, and for what the reply that
  // stopped it does next.
  void settle() {
    // Requiring at least one start keeps the wait from ending at 0 stops against 0 starts. A road
    // that is expected to show no indicator therefore cannot be waited for with settle().
    EXPECT_TRUE(waitUntil([&] { return screen.starts > 0 && screen.stops >= screen.starts; }));
    EXPECT_TRUE(testing::clientSettled());
  }
  // Compares the path exactly and counts every request the server has recorded so far, so a test
  // with several cases gets the sum of them.
  int requestsTo(devsim::HttpsServer& server, const std::string& path) {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }

  // Declared before the flows, which hold a pointer to it: members are destroyed in reverse order,
  // so the screen outlives this reference to the flows.
  FakeScreen screen;
  std::shared_ptr<SignInFlows> flows;
};

TEST_F(SignInFlowsTest, AccountRepliesAndTheirTips) {
  struct Case {
    const char* name;
    const char* reply;  // nullptr: devsim's own answer
    const char* password;
    std::vector<std::string> tips;
    bool signedIn;
    bool passwordAgain = false;  // refused: the password is typed again
  };
  // A reply counts as a session only with a token and a refresh key and without a "message" field.
  // Even a null message beside a token is refused, and so is a token without "reflash_key". Only
  // the two password words also ask for the password again; the other refusals give just a tip.
  const Case cases[] = {
      {"demo user", nullptr, devsim::CloudAccounts::kDemoPassword, {}, true},
      {"wrong password", nullptr, "wrong_password", {tip("LoginViewLanguage7")}, false, true},
      {"password length",
       R"({"message":"password length error"})",
       "x",
       {tip("LoginViewLanguage7")},
       false,
       true},
      {"other word", R"({"message":"account locked"})", "x", {tip("LoginViewLanguage8")}, false},
      {"message and token",
       R"({"message":"success","token":"t","reflash_key":"r","id":1})",
       "x",
       {tip("LoginViewLanguage8")},
       false},
      {"null message and token",
       R"({"message":null,"token":"t","reflash_key":"r","id":1})",
       "x",
       {tip("LoginViewLanguage8")},
       false},
      {"no refresh key", R"({"token":"t","id":1})", "x", {tip("LoginViewLanguage8")}, false},
      {"not json", "<html>busy</html>", "x", {tip("CloudErrorBadReply")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assignment keeps the object at its address, so the pointer held by the flows stays valid
    // while the events and counts start afresh.
    screen = FakeScreen{};
    screen.username = devsim::CloudAccounts::kDemoUser;
    screen.password = c.password;
    // The first case signs in, so without this reset the stored kind of a later, refused case
    // would still be that of the first.
    platform::UserDefaults::standard().setInteger(kIsLoginTypeKey, 0);
    // A status of 0 leaves the answer to the simulated cloud itself; otherwise the canned body is
    // sent with status 200, so it is the body alone that decides.
    world().cloud().setFailure("POST", "/v1/api/user/login", c.reply ? 200 : 0,
                               c.reply ? c.reply : "");
    flows->loginFuction();
    settle();
    EXPECT_EQ(screen.tips(), c.tips);
    EXPECT_EQ(screen.has("push"), c.signedIn);
    EXPECT_EQ(screen.has("refused"), c.passwordAgain);
    EXPECT_EQ(UserLoginModel::storedLoginKind(),
              c.signedIn ? LoginKind::Account : LoginKind::SignedOut);
  }
}

TEST_F(SignInFlowsTest, WithTheCloudOutOfReachTheTipSaysWhy) {
  // Lets the system pick a free port and then closes it, which leaves an address where nothing
  // listens and a connection is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 refused = closed.serverPort();
  closed.close();
  QTcpServer silent;  // takes the connection and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // This certificate comes from a set of its own, made for the very address that is dialled, so
  // what fails is the trust in its issuer.
  const devsim::CertificateSet other = devsim::makeCertificates("impostor", {"127.0.0.1"}, {});
  devsim::HttpsServer impostor(other.serverCertPem, other.serverKeyPem);
  const uint16_t impostorPort = impostor.start("127.0.0.1", 0);
  struct Case {
    const char* name;
    QString cloud;
    const char* textKey;
  };
  const Case cases[] = {
      {"refused", QStringLiteral("https://127.0.0.1:%1/v1/api/").arg(refused),
       "CloudErrorNoConnection"},
      {"wrong certificate", QStringLiteral("https://127.0.0.1:%1/v1/api/").arg(impostorPort),
       "CloudErrorNotTrusted"},
      {"never answers", QStringLiteral("https://127.0.0.1:%1/v1/api/").arg(silent.serverPort()),
       "CloudErrorNoAnswer"},
      {"not an address", QStringLiteral("::nowhere"), "CloudErrorBadAddress"},
  };
  const platform::ConfigValues inReach = platform::Config::get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen = FakeScreen{};
    screen.username = devsim::CloudAccounts::kDemoUser;
    screen.password = devsim::CloudAccounts::kDemoPassword;
    // Each case starts from a copy of the working settings, so the short timeout below does not
    // carry over to the next one.
    platform::ConfigValues down = inReach;
    down.cloudBaseUrl = c.cloud.toStdString();
    // Only the silent server needs the wait cut to 300 ms. The other cases keep the normal limit,
    // so a slow machine cannot turn their failure into a timeout.
    if (c.textKey == std::string("CloudErrorNoAnswer")) down.extra["http.silenceTimeoutMs"] = "300";
    platform::Config::set(down);
    flows->loginFuction();
    settle();
    platform::Config::set(inReach);
    // The order matters too: the indicator stops before the tip is shown, and neither a refusal of
    // the password nor a change of screen follows.
    EXPECT_EQ(screen.events, (std::vector<std::string>{"start", "stop", "tip:" + tip(c.textKey)}));
  }
}

TEST_F(SignInFlowsTest, AccountSuccessWritesTheSessionAndKeepsTheLoginType) {
  // The record returned holds the id, token and refresh key the cloud assigned, which the stored
  // values are compared with below.
  const auto account = world().accounts().add({0, "alice", "", "", "alice_pw1", {}, {}, {}, {}});
  // Set before the sign-in so that the check at the end can show the account road leaves it alone.
  UserLoginModel::shareManager().setLoginType(1);
  screen.username = "alice";
  screen.password = "alice_pw1";
  flows->loginFuction();
  settle();
  auto& defaults = platform::UserDefaults::standard();
  // This stored key and the model's loginType() are two different numbers. Both are 1 here, but a
  // WeChat sign-in gives 2 and 1, and a Facebook one 2 and 2.
  EXPECT_EQ(defaults.integer(kIsLoginTypeKey), 1);
  EXPECT_EQ(defaults.string(kUsernameKey), "alice");
  EXPECT_EQ(defaults.string(kPasswordKey), "alice_pw1");
  EXPECT_EQ(defaults.string(kUserTokenKey).toStdString(), account.token);
  EXPECT_EQ(defaults.string(kReflashKeyKey).toStdString(), account.refreshKey);
  EXPECT_EQ(defaults.integer(kUserIdKey), account.id);
  EXPECT_EQ(UserLoginModel::shareManager().token().toStdString(), account.token);
  EXPECT_EQ(UserLoginModel::shareManager().loginType(), 1u);
  EXPECT_EQ(screen.events, (std::vector<std::string>{"start", "stop", "push"}));
}

TEST_F(SignInFlowsTest, EmptyFieldsStopBeforeAnyRequest) {
  // The request count is compared with its value before the calls, so requests made while the
  // fixture was set up do not matter.
  const size_t before = world().cloud().requests().size();
  // With both fields empty the user name is asked for first; once it is filled in, the second call
  // asks for the password. Both tips are there as soon as the calls return, so nothing is waited
  // for.
  flows->loginFuction();
  screen.username = "someone";
  flows->loginFuction();
  EXPECT_EQ(screen.tips(),
            (std::vector<std::string>{tip("LoginViewLanguage5"), tip("LoginViewLanguage6")}));
  EXPECT_EQ(screen.starts, 0);
  EXPECT_EQ(world().cloud().requests().size(), before);
}

TEST_F(SignInFlowsTest, TextsEditedDuringTheRequestAreNotStored) {
  // Holds the reply back for 300 ms, which leaves time to change the fields while the request is
  // out.
  world().cloud().setDelay("POST", "/v1/api/user/login", 300);
  screen.username = devsim::CloudAccounts::kDemoUser;
  screen.password = devsim::CloudAccounts::kDemoPassword;
  flows->loginFuction();
  screen.username = "typed later";
  screen.password = "never checked";
  settle();
  // The road stores the texts it sent, since those are the ones the cloud has checked.
  EXPECT_EQ(UserLoginModel::shareManager().username(), devsim::CloudAccounts::kDemoUser);
  EXPECT_EQ(platform::UserDefaults::standard().string(kPasswordKey),
            devsim::CloudAccounts::kDemoPassword);
}

TEST_F(SignInFlowsTest, RoleDecidesWhereASuccessLeads) {
  struct Case {
    uint64_t role;
    std::vector<std::string> after;
  };
  // Role 0 goes on to the device list, role 1 posts the notification and then closes the sign-in
  // screen, and role 2 does neither, though the session is stored all the same.
  const Case cases[] = {{0, {"push"}}, {1, {"posted", "dismiss"}}, {2, {}}};
  // The id arrives as the string "42" here and as a number in other replies; either form must end
  // up as a number in the model.
  world().cloud().setFailure("POST", "/v1/api/user/login", 200,
                             R"({"token":"t","reflash_key":"r","id":"42"})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    screen = FakeScreen{};
    screen.username = "u";
    screen.password = "p";
    flows->setPopUpState(c.role);
    flows->loginFuction();
    settle();
    std::vector<std::string> expected{"start", "stop"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(screen.events, expected);
    EXPECT_EQ(UserLoginModel::shareManager().user_id(), 42);
  }
}

TEST_F(SignInFlowsTest, WeChatRoadStoresItsTokensThenSignsIn) {
  // Starts from 0 so that the 1 found at the end must come from the WeChat road.
  UserLoginModel::shareManager().setLoginType(0);
  // The delay opens a gap between the token exchange and the cloud's reply, in which the stored
  // keys can be looked at.
  world().cloud().setDelay("POST", "/v1/api/user/weixin/app/login", 300);
  flows->didClickOtherLoginButtonWithTag(0);  // WeChat is "installed" here
  // While the cloud holds the sign-in, WeChat's keys are stored already.
  ASSERT_TRUE(
      waitUntil([&] { return requestsTo(world().cloud(), "/v1/api/user/weixin/app/login") == 1; }));
  auto& defaults = platform::UserDefaults::standard();
  for (const char* key : {"access_token", "openid", "refresh_token"})
    EXPECT_FALSE(defaults.string(key).isEmpty()) << key;
  // One indicator covers both the exchange and the cloud sign-in, so it must still be running
  // between the two.
  EXPECT_FALSE(screen.has("stop"));
  ASSERT_TRUE(waitUntil([&] { return screen.has("push"); }));
  EXPECT_EQ(defaults.integer(kIsLoginTypeKey), 2);
  // Nothing was typed on this road, so no user name or password may remain stored from an account
  // sign-in.
  EXPECT_EQ(defaults.string(kUsernameKey), "");
  EXPECT_EQ(defaults.string(kPasswordKey), "");
  EXPECT_EQ(UserLoginModel::shareManager().loginType(), 1u);
  EXPECT_FALSE(defaults.string("refresh_token").isEmpty());

  const auto requests = world().cloud().requests();
  // The sign-in should be the last request the cloud received; the path check stops the test if
  // something else came after it.
  const auto& login = requests.back();
  ASSERT_EQ(login.path, "/v1/api/user/weixin/app/login");
  const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(login.body)).object();
  EXPECT_EQ(sent.value("access_token").toString(), defaults.string("access_token"));
  EXPECT_EQ(sent.value("openid").toString(), defaults.string("openid"));
  const auto exchange = world().providerServer().requests();
  ASSERT_EQ(exchange.back().path, "/sns/oauth2/access_token");
  // The at() call throws when a parameter is absent, so a missing secret fails the test as surely
  // as a wrong one.
  EXPECT_EQ(exchange.back().query.at("secret"), SignInFlows::kWeChatSecret);
  EXPECT_EQ(exchange.back().query.at("grant_type"), "authorization_code");
  EXPECT_EQ(screen.starts, screen.stops);
}

TEST_F(SignInFlowsTest, WeChatIndicatorStopsOnEveryBadExchangeReply) {
  struct Case {
    const char* reply;
    bool tip;
  };
  // The exchange is good only with a non-empty access token and an openid that is a string. The
  // cases break this in turn: no JSON, no fields, one of the two absent, an empty token, an object
  // as openid, and the provider's own error.
  const Case cases[] = {{"not json at all", true},
                        {"{}", true},
                        {R"({"access_token":"x","refresh_token":"r"})", true},
                        {R"({"openid":"o"})", true},
                        {R"({"access_token":"","openid":"o","refresh_token":"r"})", true},
                        {R"({"access_token":"x","openid":{}})", true},
                        {R"({"errcode":40029,"errmsg":"invalid code"})", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    screen = FakeScreen{};
    world().signInProviders().setWeChatExchangeReply(c.reply);
    flows->sendAuthRequest();
    settle();
    EXPECT_EQ(screen.starts, 1);
    EXPECT_EQ(screen.stops, 1);
    EXPECT_EQ(screen.tips().size(), c.tip ? 1u : 0u);
  }
  // The count covers all the cases together: none of the bad replies led to a sign-in request to
  // the cloud.
  EXPECT_EQ(requestsTo(world().cloud(), "/v1/api/user/weixin/app/login"), 0);
}

// An answer without a session, on each road: the indicator stops, a tip says why and the log
// tells what came.
TEST_F(SignInFlowsTest, EveryRoadSaysWhyAnAnswerHeldNoSession) {
  struct Road {
    const char* name;
    const char* route;
    std::function<void()> start;
  };
  // The starters capture by reference, so each run uses the screen as it is then. The account road
  // fills in its fields itself because the screen is replaced before every start.
  const Road roads[] = {
      {"account", "/v1/api/user/login",
       [&] {
         screen.username = "u";
         screen.password = "p";
         flows->loginFuction();
       }},
      {"WeChat", "/v1/api/user/weixin/app/login", [&] { flows->sendAuthRequest(); }},
      {"Facebook", "/v1/api/user/facebook/app/login", [&] { flows->sendFacebookAuthRequest(); }},
  };
  struct Reply {
    int status;
    const char* body;
    const char* type;
    const char* tipKey;
  };
  // The body picks the tip, not the status. Anything but a JSON object is a bad reply, even "[]"
  // with status 200, while an object without a session gets the login tip, with 503 as with 200.
  const Reply replies[] = {
      {500, "<html><body><h1>Internal Server Error</h1></body></html>", "text/html",
       "CloudErrorBadReply"},
      {502, "", "text/html", "CloudErrorBadReply"},
      {404, "not found", "text/plain", "CloudErrorBadReply"},
      {200, "[]", "application/json", "CloudErrorBadReply"},
      {503, R"({"message":"server busy"})", "application/json", "LoginViewLanguage8"},
      {200, R"({"id":1})", "application/json", "LoginViewLanguage8"},
  };
  std::mutex mutex;
  std::string log;
  platform::setLogSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    log += line + "\n";
  });
  for (const Road& road : roads) {
    for (const Reply& r : replies) {
      SCOPED_TRACE(std::string(road.name) + ", " + std::to_string(r.status) + " " + r.body);
      screen = FakeScreen{};
      {
        // The lock ends with this small block. Held any longer, it would block the log sink, which
        // takes the same mutex, as soon as the road writes a line.
        std::lock_guard lock(mutex);
        log.clear();
      }
      world().cloud().setFailure("POST", road.route, r.status, r.body, r.type);
      road.start();
      settle();
      EXPECT_EQ(screen.events, (std::vector<std::string>{"start", "stop", "tip:" + tip(r.tipKey)}));
      EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
      std::lock_guard lock(mutex);
      EXPECT_NE(log.find("status " + std::to_string(r.status)), std::string::npos) << log;
    }
    // Gives the route back to the simulated cloud's own answers once the replies for this road are
    // done.
    world().cloud().setFailure("POST", road.route, 0);
  }
  // The sink refers to the local mutex and log, so it has to be removed before they go out of
  // scope.
  platform::setLogSink({});
}

TEST_F(SignInFlowsTest, RefusedAuthorisationsChangeNothing) {
  world().signInProviders().setWeChatAnswer(devsim::SignInProviders::Answer::Cancel);
  world().signInProviders().setFacebookAnswer(devsim::SignInProviders::Answer::Cancel);
  std::vector<QString> messages;
  AppMessages::setPresenter([&](const QString& m) { messages.push_back(m); });
  std::mutex mutex;
  std::string log;
  platform::setLogSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    log += line + "\n";
  });
  // A cancelled authorisation never starts the indicator, so settle() would wait in vain; the
  // lines each road logs at its end serve as the signal instead.
  flows->sendAuthRequest();
  flows->sendFacebookAuthRequest();
  // Each road logs the refusal as it ends.
  EXPECT_TRUE(waitUntil([&] {
    std::lock_guard lock(mutex);
    return log.find("WeChat authorisation cancelled") != std::string::npos &&
           log.find("Facebook sign-in cancelled") != std::string::npos;
  }));
  platform::setLogSink({});
  EXPECT_TRUE(screen.events.empty());
  EXPECT_TRUE(messages.empty());
  // No code came back from WeChat, so there was nothing to exchange.
  EXPECT_EQ(requestsTo(world().providerServer(), "/sns/oauth2/access_token"), 0);
}

TEST_F(SignInFlowsTest, FacebookRoadSignsInAndFetchesTheProfile) {
  // With role 1 a success ends in "dismiss", which is the event the waits below look for.
  flows->setPopUpState(1);
  flows->didClickOtherLoginButtonWithTag(1);
  ASSERT_TRUE(waitUntil([&] { return screen.has("dismiss"); }));
  EXPECT_EQ(UserLoginModel::shareManager().loginType(), 2u);
  EXPECT_EQ(platform::UserDefaults::standard().integer(kIsLoginTypeKey), 2);
  EXPECT_EQ(screen.events, (std::vector<std::string>{"start", "stop", "posted", "dismiss"}));
  // The profile request runs beside the sign-in and may end after it, so it has its own wait.
  EXPECT_TRUE(waitUntil([&] { return requestsTo(world().providerServer(), "/me") == 1; }));
  EXPECT_EQ(flows->fbLoginHelper().userID(), "104242424242");

  // The same Facebook user again: no second profile request.
  screen = FakeScreen{};
  flows->sendFacebookAuthRequest();
  ASSERT_TRUE(waitUntil([&] { return screen.has("dismiss"); }));
  // A profile request would have left with the sign-in, before the cloud's reply; the time
  // it takes over loopback is well below this.
  quietFor(100);
  EXPECT_EQ(requestsTo(world().providerServer(), "/me"), 1);
}

TEST_F(SignInFlowsTest, FailedFacebookLoginShowsItsErrorOnly) {
  world().signInProviders().setFacebookAnswer(devsim::SignInProviders::Answer::Fail);
  std::vector<QString> messages;
  AppMessages::setPresenter([&](const QString& m) { messages.push_back(m); });
  flows->sendFacebookAuthRequest();
  // This failure is reported through the message presenter and not as a tip, so the message is
  // what to wait for.
  ASSERT_TRUE(waitUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages[0], "The login service is not available");
  // Lets everything already queued run first, so that a tip or indicator event following the
  // message would be seen by the check below.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_TRUE(screen.events.empty());
}

// A browser that keeps the authorisation page it was asked to open; the test answers for the
// provider.
struct HeldBrowser : ExternalBrowser {
  std::vector<QString> states;  // of every page opened, in order
  void open(const QUrl& url) override {
    // Only the state is kept and the page is never followed, so the attempt stays open until the
    // test answers it. The value is fully decoded because it is encoded again when the link is
    // built.
    states.push_back(QUrlQuery(url).queryItemValue("state", QUrl::FullyDecoded));
  }
};

// A link that returns to the app is taken only as the answer to the authorisation this app
// asked for last, once: a link crafted elsewhere would sign the user in to its maker's account.
TEST_F(SignInFlowsTest, AnAnswerIsTakenOnlyWithTheWaitingAttemptsState) {
  enum class Provider { WeChat, Facebook };
  // Own is the state of the last page opened, Earlier that of the first of two, Forged a fixed
  // text and Missing no state at all.
  enum class State { Own, Earlier, Forged, Missing };
  struct Case {
    const char* name;
    Provider provider;
    int requests;  // authorisation requests sent before the answer
    State state;
    bool taken;
  };
  const Case cases[] = {
      {"WeChat, its own state", Provider::WeChat, 1, State::Own, true},
      {"WeChat, forged state", Provider::WeChat, 1, State::Forged, false},
      {"WeChat, no state", Provider::WeChat, 1, State::Missing, false},
      {"WeChat, a replaced attempt's state", Provider::WeChat, 2, State::Earlier, false},
      {"WeChat, nothing asked", Provider::WeChat, 0, State::Forged, false},
      {"WeChat, nothing asked, no state", Provider::WeChat, 0, State::Missing, false},
      {"Facebook, its own state", Provider::Facebook, 1, State::Own, true},
      {"Facebook, forged state", Provider::Facebook, 1, State::Forged, false},
      {"Facebook, no state", Provider::Facebook, 1, State::Missing, false},
      {"Facebook, a replaced attempt's state", Provider::Facebook, 2, State::Earlier, false},
      {"Facebook, nothing asked", Provider::Facebook, 0, State::Forged, false},
      {"Facebook, nothing asked, no state", Provider::Facebook, 0, State::Missing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen = FakeScreen{};
    // The old flows let go of the screen before new ones take it over, so nothing still running
    // from the case before can add events to this one.
    flows->detachHost();
    flows = SignInFlows::create(&screen);
    WeChatApiManneger::shareManager().setDelegate(flows);
    FacebookSdk::setShared(nullptr);  // no Facebook login left waiting by the case before
    auto browser = std::make_shared<HeldBrowser>();
    ExternalBrowser::setShared(browser);
    for (int i = 0; i < c.requests; ++i) {
      if (c.provider == Provider::WeChat)
        flows->sendAuthRequest();
      else
        flows->sendFacebookAuthRequest();
    }
    // Each request must have opened one page. The check also protects back() and front() below,
    // which are used only in cases with at least one request.
    ASSERT_EQ(browser->states.size(), static_cast<size_t>(c.requests));
    QUrlQuery answer;
    if (c.state == State::Own) answer.addQueryItem("state", browser->states.back());
    if (c.state == State::Earlier) answer.addQueryItem("state", browser->states.front());
    if (c.state == State::Forged) answer.addQueryItem("state", "WeChatApiTest");
    QUrl link;
    // WeChat's answer travels in the query of the link and Facebook's in the fragment, so the same
    // fields are attached in two ways.
    if (c.provider == Provider::WeChat) {
      answer.addQueryItem("code", "wxcode-of-another-account");
      link = QUrl("porchlight://wechat/oauth");
      link.setQuery(answer);
    } else {
      answer.addQueryItem("access_token", "EAAfb-of-another-account");
      answer.addQueryItem("user_id", "1");
      link = QUrl("porchlight://facebook/authorize");
      // The text is already encoded, and strict mode takes it as it stands instead of trying to
      // correct it.
      link.setFragment(answer.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    }

    AppUrlEntry::openURL(link);
    ASSERT_TRUE(platform::testing::drainMainQueue());
    // The indicator starts only when a link is accepted, so its count tells a taken answer from an
    // ignored one before any server has replied.
    EXPECT_EQ(screen.starts, c.taken ? 1 : 0);
    if (c.taken) settle();  // the provider or the cloud refuses the borrowed code or token
    // The same link once more: its attempt has ended.
    AppUrlEntry::openURL(link);
    ASSERT_TRUE(platform::testing::drainMainQueue());
    EXPECT_EQ(screen.starts, c.taken ? 1 : 0);
    // Holds for the taken answers as well: the borrowed code or token is refused further on, so no
    // case leaves a session.
    EXPECT_EQ(UserLoginModel::storedLoginKind(), LoginKind::SignedOut);
  }
  // The servers keep counting over all the cases. Of the six WeChat links and the six Facebook
  // links, each sent twice, just the one with its own state got through, and only the first time.
  EXPECT_EQ(requestsTo(world().providerServer(), "/sns/oauth2/access_token"), 1);
  EXPECT_EQ(requestsTo(world().cloud(), "/v1/api/user/facebook/app/login"), 1);
  FacebookSdk::setShared(nullptr);
}

// Refuses every call, so a road that tried WeChat in spite of the missing app would get nowhere.
class NoWeChatApp : public WeChatApi {
 public:
  bool isWXAppInstalled() const override { return false; }
  bool sendAuthReq(const QString&, const QString&) override { return false; }
  bool handleOpenURL(const QUrl&, WXApiDelegate*) override { return false; }
};

TEST_F(SignInFlowsTest, WithoutWeChatTheOnlyIconIsFacebook) {
  WeChatApi::setShared(std::make_shared<NoWeChatApp>());
  // The flows settle which icons they offer when they are created. The shared API is put back on
  // the next line, and this object still lists Facebook alone.
  auto withoutWeChat = SignInFlows::create(&screen);
  WeChatApi::setShared(nullptr);
  EXPECT_EQ(withoutWeChat->otherLoginImageNames(), QStringList{"ic_facebook"});
  EXPECT_EQ(flows->otherLoginImageNames(), (QStringList{"ic_wechat_pressed", "ic_facebook"}));
  // The tag is a position in the icons on show, not a fixed provider: 0 means WeChat in the other
  // tests and Facebook here.
  withoutWeChat->didClickOtherLoginButtonWithTag(0);
  ASSERT_TRUE(waitUntil([&] { return screen.has("stop"); }));
  EXPECT_EQ(requestsTo(world().cloud(), "/v1/api/user/facebook/app/login"), 1);
  // TearDown detaches only the fixture's own flows, so this second object, which points at the
  // same screen, has to be released here.
  withoutWeChat->detachHost();
}

}  // namespace
}  // namespace account

namespace account {
namespace {

TEST_F(SignInFlowsTest, NoSecretReachesTheLog) {
  std::mutex mutex;
  std::string log;
  platform::setLogSink([&](const std::string& line) {
    std::lock_guard lock(mutex);
    log += line + "\n";
  });
  screen.username = devsim::CloudAccounts::kDemoUser;
  screen.password = devsim::CloudAccounts::kDemoPassword;
  flows->loginFuction();
  settle();
  flows->sendAuthRequest();
  // The account road leaves three events (start, stop, push), and the start and stop of the WeChat
  // road make five.
  ASSERT_TRUE(waitUntil([&] { return screen.events.size() >= 5; }));  // WeChat road done too
  EXPECT_TRUE(testing::clientSettled());
  platform::setLogSink({});
  // This is the token of the later sign-in, through WeChat. Were it empty, find() would report
  // position 0 and the check below would fail, so it cannot pass for want of a token.
  const std::string token = UserLoginModel::shareManager().token().toStdString();
  std::lock_guard lock(mutex);
  EXPECT_EQ(log.find(devsim::CloudAccounts::kDemoPassword), std::string::npos);
  EXPECT_EQ(log.find(SignInFlows::kWeChatSecret), std::string::npos);
  EXPECT_EQ(log.find("wxcode"), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
  // Shows that the sink did receive lines, so the searches above did not come up empty merely
  // because nothing was logged.
  EXPECT_NE(log.find("sns/oauth2/access_token"), std::string::npos);  // the request is logged
}

}  // namespace
}  // namespace account
