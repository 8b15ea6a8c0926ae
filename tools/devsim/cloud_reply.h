#pragma once

#include <QJsonObject>
#include <string>

#include "https_server.h"

namespace devsim {

// The cloud's answer that carries only a word: {"message":"<word>"}.
HttpResponse messageReply(const std::string& word);

// A request body's field as text: empty when it is missing or not a string.
std::string textField(const QJsonObject& body, const char* key);

}  // namespace devsim
