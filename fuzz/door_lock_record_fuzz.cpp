// A door-lock record as a type-5 event carries it: Base64 of a JSON object with hex texts.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "events/event_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString img = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString asBase64 = QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).toBase64());
  volatile qsizetype length = events::EventTexts::doorLockText(img).size() +
                              events::EventTexts::doorLockText(asBase64).size();
  (void)length;
  return 0;
}
