// The event parser reads device bytes one at a time; no input may take it outside its text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/json_saxy_parser.h"

namespace {

int onText(void* context, const char* text) {
  *static_cast<size_t*>(context) += std::strlen(text);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t seen = 0;
  json_saxy_handlers handlers{};
  handlers.context = &seen;
  handlers.on_string = onText;
  handlers.on_number = onText;
  json_saxy_state state{};
  for (size_t i = 0; i < size; ++i) json_saxy_parse(&state, &handlers, static_cast<char>(data[i]));
  json_saxy_end(&state, &handlers);
  return 0;
}
