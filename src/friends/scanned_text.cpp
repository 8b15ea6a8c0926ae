/*
 * Sorts a scanned text by whether it decodes, and then by whether the decoded JSON is an object.
 */
#include "scanned_text.h"

#include "account/my_http_manneger.h"

namespace friends {

ScannedText readScannedText(const QString& text) {
  const auto decoded = account::MyHttpManneger::base64DecoderWithEncoderString(text);
  if (!decoded) return ScannedText::Name;
  return decoded->isObject() ? ScannedText::Code : ScannedText::Other;
}

}  // namespace friends
