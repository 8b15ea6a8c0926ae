#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "account/my_http_manneger.h"

namespace onboarding {

// The cloud's answer to adding a freshly provisioned device.
struct AddDeviceAnswer {
  enum class Kind { TransportError, NotJson, Message };
  Kind kind = Kind::TransportError;
  QString message;  // the "message" word; empty when there is none

  bool is(const char* word) const { return kind == Kind::Message && message == word; }
  // Read from what the request client delivered.
  static AddDeviceAnswer read(const std::optional<QByteArray>& data,
                              const std::optional<account::HttpError>& error);
};

// POST /user/device with {"uid", "name", "push": 1}; the request client adds the chosen kind
// as "device". The name is the chosen kind's title ("" when none was chosen).
class AddDeviceRequest {
 public:
  // The completion runs on the request client's thread.
  using Completion = std::function<void(const AddDeviceAnswer& answer)>;

  static QString url();
  static QByteArray body(const QString& uid, const QString& name);
  static void send(const QString& uid, Completion completion);
};

}  // namespace onboarding
