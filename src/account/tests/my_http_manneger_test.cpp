/*
 * Drives the HTTP client against a simulated cloud and small loopback servers, then checks both
 * what left the client and what came back. Many tests go through `exchange`, which starts one
 * request and holds the test until the completion block has stored its data, response, error and
 * thread in a SeenReply. Routes are set up before a request goes out, and the server's own record
 * is read once the reply is in. The client is one shared object, so state set on it outlives a
 * test unless the test resets it. The last two tests need no cloud: one exits a child process
 * while requests are starting, the other checks the base64 helpers.
 */
#include "account/my_http_manneger.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "account/user_login_model.h"
#include "certificate_authority.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_fixture.h"
#include "platform/app_exit.h"
#include "platform/main_queue.h"
#include "platform/notification_center.h"
#include "platform/strings.h"

namespace account {
namespace {

using platform::testing::waitUntil;
using testing::clientSettled;
using testing::CloudTest;
using testing::SeenReply;

// A loopback port nothing listens on: connections to it are refused.
quint16 refusingPort() {
  QTcpServer closed;
  // Port 0 lets the system pick a free port. The listener is destroyed on return, which gives the
  // port up again; a result of 0 means that listening failed.
  if (!closed.listen(QHostAddress::LocalHost, 0)) return 0;
  return closed.serverPort();
}

// Runs one request and waits for its block.
template <class Start>
SeenReply exchange(Start start) {
  // The result and its mutex are shared with the block rather than kept on the stack: if the wait
  // below gives up, the block can still run later and must find them alive.
  auto seen = std::make_shared<std::optional<SeenReply>>();
  auto mutex = std::make_shared<std::mutex>();
  start([seen, mutex](const std::optional<QByteArray>& data,
                      const std::optional<HttpUrlResponse>& response,
                      const std::optional<HttpError>& error) {
    std::lock_guard lock(*mutex);
    *seen = SeenReply{data, response, error, platform::MainQueue::isMain()};
  });
  // The block may run on another thread, so the flag is polled under the same mutex that guards
  // the write.
  EXPECT_TRUE(waitUntil([&] {
    std::lock_guard lock(*mutex);
    return seen->has_value();
  }));
  std::lock_guard lock(*mutex);
  // After a timeout this is a SeenReply without data, response or error, so a caller that asserts
  // on one of them stops there.
  return seen->value_or(SeenReply{});
}

class RequestClient : public CloudTest {
 protected:
  MyHttpManneger& client = MyHttpManneger::shareManneger();

  // Counts "InvalidtokenLogout" and notes whether the caller's block had run by then.
  struct LogoutWatch {
    std::atomic<int> posts{0};
    std::atomic<bool> blockDone{false};
    // Both flags start true and can only be cleared, so they also hold when nothing was posted.
    // The count in `posts` is what tells the two situations apart.
    std::atomic<bool> postedAfterBlock{true};
    std::atomic<bool> postedOnMain{true};
    LogoutWatch() {
      // `this` is both the observer's key and what the callback writes through, so a watch has to
      // stay at one address while it is registered.
      platform::NotificationCenter::defaultCenter().addObserver(
          this, "InvalidtokenLogout", [this](const platform::Notification&) {
            ++posts;
            if (!blockDone) postedAfterBlock = false;
            if (!platform::MainQueue::isMain()) postedOnMain = false;
          });
    }
    // Removing the observer here, before the atomics are destroyed, keeps a later post from
    // writing into a dead object.
    ~LogoutWatch() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  };
};

// Each case answers with status 200, so only the content type and the body decide. A post is
// expected when the type is JSON, with or without a charset, and the body is an object whose
// "message" is the text "invalid token". The same body sent as text/html gives none, and neither
// does an array holding the words.
TEST_F(RequestClient, InvalidTokenIsPostedOnceOnMainAfterTheCallersBlock) {
  struct Case {
    const char* name;
    const char* contentType;
    const char* body;
    int posts;
  };
  const Case cases[] = {
      {"json object", "application/json", R"({"message":"invalid token"})", 1},
      {"json with charset", "application/json; charset=utf-8", R"({"message":"invalid token"})", 1},
      {"same body as html", "text/html", R"({"message":"invalid token"})", 0},
      {"json array", "application/json", R"(["invalid token"])", 0},
      {"other word", "application/json", R"({"message":"success"})", 0},
      {"message not text", "application/json", R"({"message":7})", 0},
      {"not json", "application/json", "invalid token", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer travels with the route (the server copies it under its lock), so the server's
    // thread reads nothing of this test's stack.
    world().cloud().route("GET", "/v1/api/probe", [c](const devsim::HttpRequest&) {
      return devsim::HttpResponse{200, c.contentType, c.body};
    });
    // A new watch for each case, registered before the request starts, so the count begins at 0
    // and no early post is missed.
    LogoutWatch watch;
    const SeenReply reply = exchange([&](HttpCompletionHandler done) {
      client.getHttpsRequestWithUrl(api("/probe"), QStringLiteral("t0k"),
                                    [&watch, done](auto& data, auto& response, auto& error) {
                                      // The flag goes up after the caller's block has finished, so
                                      // a post that came before or during the block would find it
                                      // false. `exchange` can return between these two statements;
                                      // the clientSettled() check below is what makes it right to
                                      // read `watch`, and to let it go, afterwards.
                                      done(data, response, error);
                                      watch.blockDone = true;
                                    });
    });
    ASSERT_TRUE(reply.data);
    EXPECT_EQ(*reply.data, QByteArray(c.body));
    // The block itself runs off the main thread while the notification has to arrive on it, so
    // their order depends on the client and not on a shared queue.
    EXPECT_FALSE(reply.onMain);
    // Once the client's thread is past this reply and main has run its post, if any.
    ASSERT_TRUE(clientSettled());
    EXPECT_EQ(watch.posts, c.posts);
    EXPECT_TRUE(watch.postedAfterBlock);
    EXPECT_TRUE(watch.postedOnMain);
  }
}

// Covers three ways a request can end: with a reply, with a refused connection, and with an
// address that is no URL. In each, what the block captured must be destroyed on the main thread,
// wherever the block itself was called.
TEST_F(RequestClient, TheCallersBlockIsLetGoOnMain) {
  // Stands for what a block holds (a screen, the sign-in flow): notes where it ends.
  enum Where { NotYet, OnMain, Elsewhere };
  struct Held {
    explicit Held(std::shared_ptr<std::atomic<Where>> w) : where(std::move(w)) {}
    // A destructor runs on the thread that drops the last reference, so asking for the thread here
    // shows where the block was let go.
    ~Held() { *where = platform::MainQueue::isMain() ? OnMain : Elsewhere; }
    // Shared with the test, because the answer is written while Held is being destroyed and read
    // after that.
    std::shared_ptr<std::atomic<Where>> where;
  };
  world().cloud().route("GET", "/v1/api/held", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::json("{}");
  });
  const quint16 port = refusingPort();
  ASSERT_NE(port, 0);
  struct Case {
    const char* name;
    QString url;
  };
  const Case cases[] = {
      {"a reply", api("/held")},
      {"refused", QStringLiteral("http://127.0.0.1:%1/").arg(port)},
      {"not a URL", QStringLiteral("::not a url")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The captured shared_ptr lets copies of the block share one Held, so `where` changes once,
    // when the last copy is gone.
    auto where = std::make_shared<std::atomic<Where>>(NotYet);
    // The block is the only owner.
    client.getHttpsRequestWithUrl(c.url, std::nullopt,
                                  [held = std::make_shared<Held>(where)](auto&, auto&, auto&) {});
    // This waits for the destruction of the captured object, not for the call of the block, which
    // may come earlier.
    ASSERT_TRUE(waitUntil([&] { return where->load() != NotYet; }));
    EXPECT_EQ(where->load(), OnMain);
  }
}

// Sends one body without a "device" key and reads it back from the server's record. With 0 chosen
// the client adds "1"; with 2 it adds "2". A query string or a longer path means the address is
// not the exact endpoint, and the body must arrive untouched.
TEST_F(RequestClient, AddDeviceRewriteSetsTheChosenTypeOnlyOnTheExactEndpoint) {
  UserLoginModel::shareManager().setToken(QString::fromStdString(world().accounts().add({}).token));
  std::vector<std::string> bodies;
  // Only the longer path gets a route here; /user/device is answered by the simulated cloud
  // itself, with the token of an account it knows.
  world().cloud().route("POST", "/v1/api/user/device/extra", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::json(R"({"message":"success"})");
  });
  struct Case {
    const char* name;
    QString url;
    uint64_t chosen;
    const char* device;  // nullptr: body unchanged
  };
  const Case cases[] = {
      {"none chosen", api("/user/device"), 0, "1"},
      {"door lock", api("/user/device"), 2, "2"},
      {"ble camera", api("/user/device"), 4, "4"},
      {"with a query", api("/user/device?x=1"), 2, nullptr},
      {"other path", api("/user/device/extra"), 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The number is captured by value, so the function stays valid however long the client keeps
    // it.
    client.setSelectedDeviceTypeSource([chosen = c.chosen] { return chosen; });
    const QByteArray sent = R"({"uid":"ABCDEFGHIJ0123456789","name":"Front","push":1})";
    const SeenReply reply = exchange([&](HttpCompletionHandler done) {
      client.postHttpsRequestWithUrl1(c.url, UserLoginModel::shareManager().token(), sent, done);
    });
    ASSERT_TRUE(reply.response);
    const std::string body = world().cloud().requests().back().body;
    if (!c.device) {
      // Compared as raw text: even a change in spacing or key order would show that the body had
      // been parsed and written again.
      EXPECT_EQ(body, sent.toStdString());
      continue;
    }
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    // A rewritten body is compared by its parsed values, since its layout may differ. "device" is
    // text while "push" must still be a number.
    EXPECT_EQ(object.value("device").toString(), c.device);
    EXPECT_EQ(object.value("uid").toString(), "ABCDEFGHIJ0123456789");
    EXPECT_EQ(object.value("push").toInt(), 1);
  }
  // The client is shared with the tests that follow, so the last chosen type must not stay behind
  // in it.
  client.setSelectedDeviceTypeSource({});
}

// Follows one added device from the call to the cloud's device list, which shows that the token
// named the right owner and that the name survived the JSON text.
TEST_F(RequestClient, AddDeviceSendsTheSessionTokenAndAnEscapedBody) {
  const auto owner = world().accounts().add({});
  UserLoginModel::shareManager().setToken(QString::fromStdString(owner.token));
  // Quotes and a backslash end or alter a JSON string unless they are escaped, and the Chinese
  // characters need a correct UTF-8 encoding.
  const QString name = QStringLiteral("Front \"door\" & hall\\ 门铃");
  // The exact text is fixed here, double blanks included, so a change of layout in the builder
  // shows up as a failure.
  EXPECT_EQ(MyHttpManneger::addDeviceBody("UID1", "Back"),
            R"({  "uid": "UID1",  "name": "Back",  "push": 1,  "device": "1"})");

  // `done` is atomic and set last in the block. Once the test reads true, the write to the plain
  // optional `seen` has been completed and is visible.
  std::atomic<bool> done{false};
  std::optional<QJsonValue> seen;
  MyHttpManneger::shareManneger().addDeviceWithUID("ABCDEFGHIJ0123456789", name,
                                                   [&](const auto& reply, const auto& error) {
                                                     EXPECT_FALSE(error);
                                                     seen = reply;
                                                     done = true;
                                                   });
  ASSERT_TRUE(waitUntil([&] { return done.load(); }));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->toObject().value("message").toString(), "success");
  // The cloud may list other devices too, so only those with this uid are collected; exactly one
  // shows that the request was carried out once.
  std::vector<devsim::CloudDevice> added;
  for (const auto& device : world().cloudDevices().devices())
    if (device.uid == "ABCDEFGHIJ0123456789") added.push_back(device);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].ownerId, owner.id);
  EXPECT_EQ(QString::fromStdString(added[0].name), name);
  EXPECT_EQ(added[0].device, "1");
  EXPECT_TRUE(added[0].push);
}

// The value is escaped by urlWithQuery, decoded by the server and compared with the original. Then
// a URL written by hand with a blank in it goes through the plain GET.
TEST_F(RequestClient, QueryValuesArriveIntact) {
  world().cloud().route("GET", "/v1/api/search", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::html("[]");
  });
  // Several of these characters mean something in a URL. Left unescaped, "&" would end the value
  // after "a", "#" would cut off the rest, and "+" could be read as a blank.
  const QString tricky = QStringLiteral("a&b=c#d+e \"f\" 门/?:%");
  const SeenReply reply = exchange([&](HttpCompletionHandler done) {
    client.getHttpsRequestWithUrl(
        MyHttpManneger::urlWithQuery(api("/search"), {{"name", tricky}, {"page", "2"}}),
        std::nullopt, done);
  });
  ASSERT_TRUE(reply.response);
  EXPECT_EQ(reply.response->mimeType, "text/html");
  // Read from the server's record, which its lock hands over.
  auto query = world().cloud().requests().back().query;
  EXPECT_EQ(QString::fromStdString(query["name"]), tricky);
  EXPECT_EQ(query["page"], "2");

  // A blank the caller leaves in the text is escaped rather than refused.
  exchange([&](HttpCompletionHandler done) {
    client.getHttpRequestWithUrl(api("/search?name=a b"), done);
  });
  // `target` is searched for the escaped form, which the decoded `query` map could not show.
  EXPECT_NE(world().cloud().requests().back().target.find("name=a%20b"), std::string::npos);
}

// One address is asked through five calls, and the headers are read from the server's record.
// DELETE differs from GET and PUT in that it expects the JSON accept header but no JSON content
// type.
TEST_F(RequestClient, HeadersFollowTheOperation) {
  world().cloud().route("GET", "/v1/api/h", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::json("{}");
  });
  world().cloud().route("DELETE", "/v1/api/h", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::json("{}");
  });
  world().cloud().route("PUT", "/v1/api/h", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::json("{}");
  });
  struct Case {
    const char* name;
    // Each entry wraps its call as a function of the completion block, so `exchange` can run them
    // all the same way.
    std::function<void(HttpCompletionHandler)> send;
    const char* accept;
    const char* contentType;
    const char* token;
  };
  const QString url = api("/h");
  const Case cases[] = {
      {"GET with token",
       [&](auto done) { client.getHttpsRequestWithUrl(url, QStringLiteral("T1"), done); },
       "application/json", "application/json", "T1"},
      {"GET without token",
       [&](auto done) { client.getHttpsRequestWithUrl(url, std::nullopt, done); },
       "application/json", "application/json", ""},
      {"plain GET", [&](auto done) { client.getHttpRequestWithUrl(url, done); }, "", "", ""},
      {"PUT with token",
       [&](auto done) { client.putHttpsRequestWithUrl(url, QStringLiteral("T2"), "{}", done); },
       "application/json", "application/json", "T2"},
      {"DELETE",
       [&](auto done) { client.deleteHttpsRequestWithUrl(url, QStringLiteral("T3"), done); },
       "application/json", "", "T3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exchange(c.send);
    // A copy of the latest request, taken after `exchange` returns, so it belongs to this case.
    const devsim::HttpRequest seen = world().cloud().requests().back();
    if (*c.accept) {
      EXPECT_EQ(seen.header("accept"), c.accept);
    } else {
      // This branch only rules out the JSON value; the header may be absent or carry something
      // else.
      EXPECT_NE(seen.header("accept"), "application/json");
    }
    EXPECT_EQ(seen.header("content-type"), c.contentType);
    EXPECT_EQ(seen.header("token"), c.token);
  }
}

// Plays the device's side with a bare TCP server, so the bytes the client sends can be checked as
// they stand, headers and form together.
TEST_F(RequestClient, HotspotFormIsPlainHttpWithItsOwnHeaders) {
  QTcpServer device;
  ASSERT_TRUE(device.listen(QHostAddress::LocalHost, 0));
  QByteArray received;
  // The server lives on the test's thread, so these slots run from the event loop that turns while
  // `exchange` waits. That is why `received` needs no lock.
  QObject::connect(&device, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = device.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, [&received, socket] {
      received += socket->readAll();
      // TCP may deliver the request in pieces, so they are gathered until the blank line and the
      // whole form are there. The form must end in "a%26b" as given: escaped a second time it
      // would read "a%2526b", no answer would be sent, and the wait would fail.
      if (received.contains("\r\n\r\n") && received.endsWith("ssid=home&pwd=a%26b")) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n\r\nok");
        socket->disconnectFromHost();
      }
    });
  });
  const SeenReply reply = exchange([&](HttpCompletionHandler done) {
    client.postHttpsRequestWithUrl2(
        QStringLiteral("http://127.0.0.1:%1/setup").arg(device.serverPort()), "ssid=home&pwd=a%26b",
        done);
  });
  ASSERT_TRUE(reply.data);
  EXPECT_EQ(*reply.data, "ok");
  // HTTP header names ignore case, so the text is lowered once before the searches.
  const QByteArray head = received.toLower();
  EXPECT_TRUE(head.contains("content-type: application/x-www-form-urlencoded"));
  EXPECT_TRUE(head.contains("access-control-allow-origin: *"));
  EXPECT_TRUE(head.contains("connection: close"));
  EXPECT_FALSE(head.contains("accept: application/json"));
}

TEST_F(RequestClient, TransportFailuresReachTheCallerAsErrors) {
  const quint16 port = refusingPort();
  ASSERT_NE(port, 0);
  struct Case {
    const char* name;
    QString url;
  };
  const Case cases[] = {
      {"refused", QStringLiteral("https://127.0.0.1:%1/v1/api/user").arg(port)},
      {"not a URL", QStringLiteral("::not a url")},
      {"untrusted host",
       QStringLiteral("https://localhost:%1/v1/api/user").arg(world().cloud().port())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SeenReply reply = exchange([&](HttpCompletionHandler done) {
      client.getHttpsRequestWithUrl(c.url, std::nullopt, done);
    });
    EXPECT_TRUE(reply.error);
    EXPECT_FALSE(reply.data);
    EXPECT_FALSE(reply.response);
  }
}

TEST_F(RequestClient, ADeadRequestEndsWithAnError) {
  QTcpServer silent;  // takes the connection and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // The request is built separately so that its timer can be changed before it is started.
  UrlRequest request = MyHttpManneger::buildRequest(
      QStringLiteral("http://127.0.0.1:%1/v1/api/user").arg(silent.serverPort()), "GET", {}, true,
      true, std::nullopt);
  // The normal limit is checked before the next line replaces it, which ties the shortened run to
  // the timer that requests really carry.
  EXPECT_EQ(request.request.transferTimeout(), kSilenceTimeoutMs);
  request.request.setTransferTimeout(300);  // the same timer, shortened for the test
  const SeenReply reply = exchange([&](HttpCompletionHandler done) {
    client.startURLSessionDataTaskWithRequest(request, done);
  });
  EXPECT_TRUE(reply.error);
  EXPECT_FALSE(reply.response);
}

// Provokes each kind of failure with a server or address of its own, then checks the kind the
// caller receives and the text shown for that kind.
TEST_F(RequestClient, EachFailureReachesTheCallerWithItsKindAndText) {
  const quint16 refused = refusingPort();
  ASSERT_NE(refused, 0);
  QTcpServer silent;  // takes the connection and never answers
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // A server on loopback whose certificate comes from a CA nobody configured.
  const devsim::CertificateSet other = devsim::makeCertificates("impostor", {"127.0.0.1"}, {});
  devsim::HttpsServer impostor(other.serverCertPem, other.serverKeyPem);
  const uint16_t impostorPort = impostor.start("127.0.0.1", 0);
  // At 50 ms a byte, 200 bytes would take 10 s, far beyond the total of 500 ms set below.
  world().cloud().route("GET", "/v1/api/slow", [](const devsim::HttpRequest&) {
    return devsim::HttpResponse::html(std::string(200, 'x'));
  });
  // One byte every 50 ms: never silent for the 5 s allowed, never done within the 500 ms total.
  world().cloud().setTrickle("GET", "/v1/api/slow", 50);
  world().cloud().route("GET", "/v1/api/huge", [](const devsim::HttpRequest&) {
    // One byte more than a list reply may have.
    return devsim::HttpResponse::html(std::string(kListReplyLimit + 1, ' '));
  });

  struct Case {
    const char* name;
    QString url;
    HttpFailure failure;
    const char* textKey;
    // 0 means that the code is not compared. It is set for the trickling reply, where the kind
    // alone would not show which timer ended it.
    int code = 0;  // when the cause must be a particular one
  };
  const Case cases[] = {
      {"refused", QStringLiteral("https://127.0.0.1:%1/v1/api/user").arg(refused),
       HttpFailure::NoConnection, "CloudErrorNoConnection"},
      {"wrong certificate", QStringLiteral("https://127.0.0.1:%1/v1/api/user").arg(impostorPort),
       HttpFailure::NotTrusted, "CloudErrorNotTrusted"},
      {"never answers", QStringLiteral("http://127.0.0.1:%1/v1/api/user").arg(silent.serverPort()),
       HttpFailure::NoAnswer, "CloudErrorNoAnswer"},
      {"trickles past the total time", api("/slow"), HttpFailure::NoAnswer, "CloudErrorNoAnswer",
       QNetworkReply::TimeoutError},
      {"not a URL", QStringLiteral("::not a url"), HttpFailure::BadAddress, "CloudErrorBadAddress"},
      {"too large", api("/huge"), HttpFailure::TooLarge, "CloudErrorTooLarge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UrlRequest request = MyHttpManneger::buildRequest(c.url, "GET", {}, true, true, "t0k");
    // Short limits only where the fault needs them: a loaded machine may take longer than
    // that for a TLS handshake or a megabyte.
    if (c.failure == HttpFailure::NoAnswer) {
      // Two timers are told apart here. A silent server trips the 300 ms silence limit before the
      // 500 ms total. For the trickling reply the silence limit is 5000 ms, so only the total can
      // end it in time.
      request.request.setTransferTimeout(c.code == QNetworkReply::TimeoutError ? 5000 : 300);
      request.totalTimeoutMs = 500;
    }
    const SeenReply reply = exchange([&](HttpCompletionHandler done) {
      client.startURLSessionDataTaskWithRequest(request, done);
    });
    ASSERT_TRUE(reply.error);
    EXPECT_FALSE(reply.data);
    EXPECT_FALSE(reply.response);
    EXPECT_EQ(reply.error->failure, c.failure) << reply.error->text.toStdString();
    if (c.code) {
      EXPECT_EQ(reply.error->code, c.code);
    }
    EXPECT_EQ(httpFailureText(c.failure), platform::Strings::get(c.textKey));
    // A lookup that merely handed back its key would satisfy the line above, so the text must also
    // differ from the key.
    EXPECT_NE(httpFailureText(c.failure), QLatin1String(c.textKey));
  }
}

// Tests both sides of each limit: a body of exactly the limit arrives whole, one byte more is
// refused. GET is held to the list limit, POST and DELETE to the status limit.
TEST_F(RequestClient, ReplyBodiesAreBoundedByTheirKind) {
  struct Case {
    const char* name;
    const char* method;
    qint64 size;
    bool refused;
  };
  const Case cases[] = {
      {"list at its limit", "GET", kListReplyLimit, false},
      {"list past its limit", "GET", kListReplyLimit + 1, true},
      {"status reply at its limit", "POST", kStatusReplyLimit, false},
      {"status reply past its limit", "POST", kStatusReplyLimit + 1, true},
      {"delete past the status limit", "DELETE", kStatusReplyLimit + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world().cloud().route(c.method, "/v1/api/sized", [size = c.size](const devsim::HttpRequest&) {
      // Blanks alone are not valid JSON, yet at the limit they must be handed over: only the
      // length counts here.
      return devsim::HttpResponse::json(std::string(size, ' '));
    });
    const SeenReply reply = exchange([&](HttpCompletionHandler done) {
      if (std::string(c.method) == "GET") {
        client.getHttpsRequestWithUrl(api("/sized"), QStringLiteral("t0k"), done);
      } else if (std::string(c.method) == "POST") {
        client.postHttpsRequestWithUrl1(api("/sized"), QByteArray("{}"), done);
      } else {
        client.deleteHttpsRequestWithUrl(api("/sized"), QStringLiteral("t0k"), done);
      }
    });
    EXPECT_EQ(reply.error.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(reply.error->failure, HttpFailure::TooLarge);
      // A refused reply gives no partial data either.
      EXPECT_FALSE(reply.data);
    } else {
      ASSERT_TRUE(reply.data);
      EXPECT_EQ(reply.data->size(), c.size);
    }
  }
}

TEST_F(RequestClient, AnEndlessReplyIsCutOffWhileItArrives) {
  // A server that names no length and would send 256 MiB: the client must stop it early.
  constexpr qint64 kWouldSend = qint64(256) << 20;
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  qint64 written = 0;
  bool closed = false;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = server.nextPendingConnection();
    const QByteArray chunk(64 << 10, '[');
    auto more = [socket, chunk, &written] {
      // The next chunk is written only when the socket's own buffer is empty, so `written` follows
      // what the connection has taken and not what was queued in memory.
      if (written >= kWouldSend || socket->bytesToWrite() > 0) return;
      written += socket->write(chunk);
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, more] {
      socket->readAll();
      // Without a Content-Length the body ends when the connection closes, so the client cannot
      // refuse by an announced size and has to count what arrives.
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
      more();
    });
    // Each chunk that drains triggers the next, which keeps the reply going until the limit above
    // or until the client hangs up.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [&closed] { closed = true; });
  });
  const SeenReply reply = exchange([&](HttpCompletionHandler done) {
    client.getHttpRequestWithUrl(
        QStringLiteral("http://127.0.0.1:%1/list").arg(server.serverPort()), done);
  });
  ASSERT_TRUE(reply.error);
  EXPECT_EQ(reply.error->failure, HttpFailure::TooLarge);
  // The caller can have its error before the server notices the closed connection, so `written` is
  // compared only after the disconnect, when it no longer grows.
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  // What the sockets' buffers held beyond the limit, far from the whole.
  EXPECT_LT(written, kWouldSend / 8);
}

// A 500 is still a complete answer: `error` stays unset and the body is passed on, so callers have
// to look at statusCode themselves.
TEST_F(RequestClient, ErrorStatusesAreHandedOverLikeAnyReply) {
  world().cloud().setFailure("GET", "/v1/api/user", 500, R"({"message":"server error"})");
  const SeenReply reply = exchange(
      [&](HttpCompletionHandler done) { client.getHttpsRequestWithUrl(api("/user"), "x", done); });
  EXPECT_FALSE(reply.error);
  ASSERT_TRUE(reply.response);
  EXPECT_EQ(reply.response->statusCode, 500);
  EXPECT_EQ(*reply.data, R"({"message":"server error"})");
}

// The app ends through exit() when its display goes, its application object still standing: a
// request starting on the client's thread then read Qt's TLS backend while the statics went.
TEST(RequestClientExit, ARequestStartingAtExitEndsWithTheProcess) {
  // In this style the child runs the test program afresh instead of continuing from a bare fork,
  // which matters when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const QString url = QStringLiteral("http://127.0.0.1:%1/v1/api/device/token").arg(refusingPort());
  // A race: one run in three crashed before; five make a miss unlikely.
  for (int run = 0; run < 5; ++run) {
    // The block runs in a child process. It starts twenty requests without waiting for them, so
    // some can still be starting on the client's thread when the exit begins. A crash would end
    // the child with a signal instead of code 0 and fail the check.
    EXPECT_EXIT(
        {
          for (int i = 0; i < 20; ++i)
            MyHttpManneger::shareManneger().getHttpRequestWithUrl(url, [](auto&&...) {});
          platform::AppExit::run();
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(Base64, DecodersAndEncoders) {
  EXPECT_EQ(MyHttpManneger::base64DeoderWithString(QJsonValue(QJsonValue::Null)), QString(""));
  EXPECT_EQ(MyHttpManneger::base64DeoderWithString(QJsonValue("YWJj")), QString("abc"));
  // This decoder refuses a line break inside the text, unlike the one used for the QR text further
  // down.
  EXPECT_EQ(MyHttpManneger::base64DeoderWithString(QJsonValue("YW\nJj")), std::nullopt);
  EXPECT_EQ(MyHttpManneger::base64DeoderWithString(QJsonValue("/w==")), std::nullopt);  // not UTF-8
  EXPECT_EQ(MyHttpManneger::base64DeoderWithString(QJsonValue(5)), std::nullopt);
  EXPECT_EQ(MyHttpManneger::base64DeoderWithString(QJsonValue("5Lit")), QString("中"));

  const QString qr = MyHttpManneger::base64EncoderWithString(R"({"uid":"42"})");
  // A line break is put in after the fourth character, as in wrapped text; this decoder must skip
  // it and still parse the JSON.
  const auto parsed = MyHttpManneger::base64DecoderWithEncoderString(qr.left(4) + "\n" + qr.mid(4));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->toObject().value("uid").toString(), "42");
  // Two separate ways to fail: text that is not base64 at all, and valid base64 whose content is
  // not JSON.
  EXPECT_EQ(MyHttpManneger::base64DecoderWithEncoderString("!!!"), std::nullopt);
  EXPECT_EQ(MyHttpManneger::base64DecoderWithEncoderString(
                MyHttpManneger::base64EncoderWithString("not json")),
            std::nullopt);
  // 100 bytes encode to 136 characters, longer than the 76 at which MIME encoders break lines, so
  // a wrapping encoder would be caught.
  EXPECT_EQ(MyHttpManneger::base64EncoderWithData(QByteArray(100, 'x')).count('\n'), 0);
}

}  // namespace
}  // namespace account
