#pragma once

namespace account::testing {

// Words the cloud refuses with: PUT asks for a code, POST registers.
struct Refusal {
  const char* route;
  const char* word;
};
inline constexpr Refusal kRegisterRefusals[] = {
    {"PUT /phone/register", "send error"},  {"PUT /phone/register", "Exist code"},
    {"PUT /phone/register", "Being used"},  {"PUT /phone/register", "phone exist"},
    {"PUT /phone/register", "10041"},       {"POST /phone/register", "user exist"},
    {"POST /phone/register", "code error"}, {"POST /phone/register", "email exist"},
    {"POST /phone/register", "USER EXIST"}, {"POST /phone/register", "10001"},
    {"POST /phone/register", "80001"},      {"POST /phone/register", "10002"},
};

}  // namespace account::testing
