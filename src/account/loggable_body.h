#pragma once

#include <QByteArray>

namespace account {

// A cloud body as it may go into the log: JSON with the value of every password, token, key or
// code field masked, at any depth; anything else only as its length.
QByteArray loggableBody(const QByteArray& body);

}  // namespace account
