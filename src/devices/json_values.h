#pragma once

#include <QJsonValue>
#include <QString>
#include <cstdint>

namespace devices {

// A cloud member as text: strings as they are, numbers in decimal; anything else stays unset.
QString jsonText(const QJsonValue& value);
// A member's integer value: a number, or a text holding one.
int64_t jsonInteger(const QJsonValue& value);
// A member's truth: JSON true, a non-zero number, or a text saying so.
bool jsonBoolean(const QJsonValue& value);

}  // namespace devices
