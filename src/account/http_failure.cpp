/*
 * Maps Qt's network errors to the failure kinds the user is told about, and those kinds to
 * string-table texts. `httpFailureOf` yields four of them; TooLarge and BadReply have a text here
 * but do not come from an error code.
 */
#include "account/http_failure.h"

#include "platform/strings.h"

namespace account {

HttpFailure httpFailureOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
      return HttpFailure::NotTrusted;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:  // what the silence timer ends a request with
    case QNetworkReply::RemoteHostClosedError:
      return HttpFailure::NoAnswer;
    case QNetworkReply::ProtocolUnknownError:
      return HttpFailure::BadAddress;
    // Any error not listed above, a refused connection or an unknown host among them, counts as no
    // connection.
    default:
      return HttpFailure::NoConnection;
  }
}

QString httpFailureText(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::NoConnection:
      return platform::Strings::get("CloudErrorNoConnection");
    case HttpFailure::NotTrusted:
      return platform::Strings::get("CloudErrorNotTrusted");
    case HttpFailure::NoAnswer:
      return platform::Strings::get("CloudErrorNoAnswer");
    case HttpFailure::TooLarge:
      return platform::Strings::get("CloudErrorTooLarge");
    case HttpFailure::BadAddress:
      return platform::Strings::get("CloudErrorBadAddress");
    case HttpFailure::BadReply:
      return platform::Strings::get("CloudErrorBadReply");
  }
  // Reached just for a value outside the enum. The switch has no default, so compilers can warn
  // when a new kind lacks a text.
  return platform::Strings::get("CloudErrorNoConnection");
}

}  // namespace account
