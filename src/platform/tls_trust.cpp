#include "platform/tls_trust.h"

#include <QSslCertificate>

#include "platform/config.h"
#include "platform/dlog.h"

namespace platform {
namespace {

std::string hostPort(const QUrl& url) {
  return url.host().toStdString() + ":" +
         std::to_string(url.port(url.scheme() == "https" ? 443 : 80));
}

}  // namespace

QSslConfiguration sslConfigurationFor(const QUrl& url) {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
  const ConfigValues config = Config::get();
  std::string caFile;
  if (hostPort(QUrl(QString::fromStdString(config.cloudBaseUrl))) == hostPort(url)) {
    caFile = config.cloudCaFile;
  } else if (auto it = config.trust.find(hostPort(url)); it != config.trust.end()) {
    caFile = it->second;
  } else {
    return ssl;
  }
  const auto certs = QSslCertificate::fromPath(QString::fromStdString(caFile), QSsl::Pem);
  if (certs.isEmpty())
    DLOG("no CA certificate in %s: the host will not be trusted", caFile.c_str());
  ssl.setCaCertificates(certs);
  return ssl;
}

}  // namespace platform
