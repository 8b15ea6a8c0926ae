#pragma once

#include <QByteArray>
#include <QString>

namespace shell_testing {

// A door lock's record as a push carries it: its JSON in base64.
inline QString lockRecordText(const char* json) { return QByteArray(json).toBase64(); }

}  // namespace shell_testing
