#pragma once

#include <QNetworkReply>
#include <QString>

namespace account {

// Why a request got no usable reply, in the terms the user is told.
enum class HttpFailure {
  NoConnection,  // refused, unreachable, no network, a host name that does not resolve
  NotTrusted,    // the server's certificate was not accepted
  NoAnswer,      // silence, the total time ran out, or the server closed without answering
  TooLarge,      // the reply passed the size its kind may have
  BadAddress,    // the configured address is no URL
  BadReply,      // a reply came, but not the kind the request asks for
};

HttpFailure httpFailureOf(QNetworkReply::NetworkError error);
// The text a screen shows for the failure.
QString httpFailureText(HttpFailure failure);

}  // namespace account
