/*
 * Chooses the certificate authorities a request is checked against. The URL is reduced to host and
 * port and compared with the cloud address first, then with the trust entries; a match swaps the
 * system's authorities for those in the configured file. Peer verification stays on in every
 * branch.
 */
#include "platform/tls_trust.h"

#include <QSslCertificate>

#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/file_faults.h"
#include "platform/own_files.h"
#include "platform/strings.h"

namespace platform {
namespace {

// A few certificates at most.
constexpr qint64 kMaxCaFileBytes = 1024 * 1024;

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
  const QString path = QString::fromStdString(caFile);
  const OwnFiles::Read file = OwnFiles::read(path, kMaxCaFileBytes);
  // A missing file is not reported here; like any file without certificates, it leaves just the
  // log line below.
  if (file.fault != OwnFiles::Read::Fault::None && file.fault != OwnFiles::Read::Fault::Missing)
    FileFaults::report(path, Strings::get("CaFileUnreadable").arg(path, file.reason));
  const auto certs = QSslCertificate::fromData(file.bytes, QSsl::Pem);
  if (certs.isEmpty())
    DLOG("no CA certificate in %s: the host will not be trusted", caFile.c_str());
  // This replaces the system's list instead of adding to it. With an empty list no chain verifies,
  // so an unreadable file makes the connection fail rather than fall back to the system's
  // authorities.
  ssl.setCaCertificates(certs);
  return ssl;
}

}  // namespace platform
