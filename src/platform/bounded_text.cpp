/*
 * Cuts overlong text to a limit and marks the cut with an ellipsis.
 */
#include "platform/bounded_text.h"

#include "platform/dlog.h"

namespace platform {

QString boundedText(const QString& text, qsizetype limit, const char* what) {
  if (text.size() <= limit) return text;
  DLOG("%s of %lld characters cut to %lld", what, static_cast<long long>(text.size()),
       static_cast<long long>(limit));
  qsizetype keep = limit - 1;
  // With limit 4, "ab", a surrogate pair and "cd" would keep 3 units and split the pair; keeping 2
  // gives "ab…".
  if (keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
  return text.left(keep) + QChar(0x2026);
}

}  // namespace platform
