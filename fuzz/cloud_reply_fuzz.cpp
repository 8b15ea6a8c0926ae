// The cloud's answers that the sign-in and the device screens read, from a cloud on loopback
// that answers every request with the input: the three sign-in roads (account, WeChat's code
// exchange and its sign-in, Facebook), a device's access token and the add of a device, each
// ending once in what it shows; and the lock-state and time-zone-save answers as their readers
// take them. The first byte picks the status and the media type the answer comes with.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "account/cloud_reply.h"
#include "account/sign_in_flows.h"
#include "account/user_login_model.h"
#include "devices/device_list_requests.h"
#include "devices/device_list_view_model.h"
#include "fuzz_application.h"
#include "onboarding/add_device_request.h"
#include "platform/config.h"
#include "settings/time_zone_setting_view_controller.h"

namespace {

// Below libFuzzer's -timeout in scripts/run-fuzzers.sh: a road that never ends is this
// program's finding, with its own message.
constexpr int kWaitMs = 3000;

// Answers every request with the same status, media type and body, then closes.
class Cloud {
 public:
  Cloud() {
    if (!server_.listen(QHostAddress::LocalHost)) __builtin_trap();
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
          *request += socket->readAll();
          const qsizetype headEnd = request->indexOf("\r\n\r\n");
          if (headEnd < 0) return;
          // The body a request carries is read before the answer, as a server does.
          const qsizetype length = request->mid(0, headEnd).toLower().contains("content-length")
                                       ? contentLength(request->left(headEnd))
                                       : 0;
          if (request->size() < headEnd + 4 + length) return;
          request->clear();
          socket->write(status + "\r\nContent-Type: " + type + "\r\nConnection: close\r\n" +
                        "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString base() const {
    return QStringLiteral("http://127.0.0.1:%1/v1/api").arg(server_.serverPort());
  }

  QByteArray status;
  QByteArray type;
  QByteArray body;

 private:
  static qsizetype contentLength(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
      if (line.toLower().startsWith("content-length:")) return line.mid(15).trimmed().toLongLong();
    }
    return 0;
  }
  QTcpServer server_;
};

// The sign-in screen: every road ends in a tip or in leaving for the device list.
struct SignInScreen : account::SignInFlowsHost {
  int ended = 0;
  QString typedUsername() const override { return QStringLiteral("user@example.com"); }
  QString typedPassword() const override { return QStringLiteral("secret"); }
  void showTips(const QString&) override { ++ended; }
  void startIndicator() override {}
  void stopIndicator() override {}
  void passwordRefused() override {}
  void pushDeviceList() override { ++ended; }
  void dismissSignIn() override { ++ended; }
  QWidget* presentingScreen() override { return nullptr; }
};

struct World {
  QTemporaryDir home;
  Cloud cloud;
  SignInScreen screen;
  std::shared_ptr<account::SignInFlows> flows;
};

World& world() {
  static World* made = [] {
    startApplication<QCoreApplication>("cloud_reply_fuzz");
    auto* w = new World;
    qputenv("PORCHLIGHT_HOME", w->home.path().toUtf8());
    platform::ConfigValues config;
    config.cloudBaseUrl = w->cloud.base().toStdString();
    config.wechatApiUrl = config.facebookApiUrl = config.cloudBaseUrl;
    platform::Config::set(config);
    w->flows = account::SignInFlows::create(&w->screen);
    return w;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto& w = world();
  const uint8_t pick = data[0];
  w.cloud.status = (pick & 2) ? "HTTP/1.1 500 Internal Server Error" : "HTTP/1.1 200 OK";
  w.cloud.type = (pick & 1) ? "text/html" : "application/json";
  w.cloud.body = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  // Signed in, whatever an earlier answer stored.
  account::UserLoginModel::shareManager().setToken(QStringLiteral("session"));

  w.screen.ended = 0;
  w.flows->loginFuction();
  w.flows->getWeChatAccessTokenWithCode(QStringLiteral("code"));
  w.flows->facebookServerRequest(QStringLiteral("facebook"));
  std::atomic<int> others{0};
  auto device = std::make_shared<devices::DeviceModel>();
  device->uuid = QStringLiteral("PLDEVFUZZ00000000001");
  devices::DeviceListViewModel::getDeviceAccessTokenWithDeviceModel(
      device, [&others](const QString&) { ++others; });
  onboarding::AddDeviceRequest::send(device->uuid,
                                     [&others](const onboarding::AddDeviceAnswer&) { ++others; });

  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (w.screen.ended >= 3 && others == 2) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::processEvents();
  // Each road ends once.
  if (w.screen.ended != 3 || others != 2) __builtin_trap();

  account::HttpUrlResponse response;
  response.statusCode = (pick & 2) ? 500 : 200;
  response.mimeType = QString::fromLatin1(w.cloud.type);
  const account::CloudReply reply{w.cloud.body, response, std::nullopt};
  (void)devices::DeviceListRequests::lockStateOf(reply.data, reply.response);
  (void)settings::TimeZoneSettingViewController::saveAnswerOf(reply);
  return 0;
}
