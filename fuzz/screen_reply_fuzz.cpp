// The sharing screens take the cloud's list replies on the main thread, holding the screen
// until the reply is handled: any body under any type, or a failure, read as the all-shares
// list is, row by row.
#include <QApplication>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

#include "fuzz_application.h"
#include "sharing/screen_reply.h"
#include "sharing/share_set_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  startApplication<QApplication>("screen_reply_fuzz");
  if (size < 1) return 0;
  // The first byte picks the reply's type and whether it came at all.
  static const char* const kTypes[] = {"text/html", "application/json", "text/plain", ""};
  account::HttpUrlResponse response;
  response.statusCode = data[0] & 4 ? 200 : 500;
  response.mimeType = QString::fromLatin1(kTypes[data[0] & 3]);
  std::optional<account::HttpError> error;
  if (data[0] & 8) error = account::HttpError{1, QStringLiteral("refused")};
  const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  bool handled = false;
  auto screen = std::make_shared<ui::ViewController>();
  const auto completion = sharing::replyHoldingScreen<ui::ViewController>(
      std::move(screen), [&](ui::ViewController&, const account::CloudReply& reply) {
        handled = true;
        const auto rows = sharing::listArray(reply);
        if (rows && (reply.error || !reply.data)) __builtin_trap();
        for (const QJsonValue& value : rows.value_or(QJsonArray()))
          (void)sharing::ShareSetModel::initWithDictionary(value.toObject());
      });
  completion(body, response, error);
  while (!handled) QCoreApplication::processEvents();
  // The screen is let go on a later turn.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
