#pragma once

#include <QSslConfiguration>
#include <QUrl>

namespace platform {

// TLS settings for a request: hosts named in the config (the cloud, and "trust" entries) are
// verified against their configured CA only; every other host against the system's CAs.
QSslConfiguration sslConfigurationFor(const QUrl& url);

}  // namespace platform
