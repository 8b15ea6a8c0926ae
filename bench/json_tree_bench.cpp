// Reading a long card listing (the largest reply a device sends) with the JSON tree library,
// against cJSON parsing the same text in the same run.
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <string>

#include "link/json_node.h"
#include "link/json_parser.h"
#include "link/json_saxy_parser.h"
#include "link/sd_card_reply.h"

namespace {

// Runs four readers over one generated listing: the tree parser, the character-fed saxy parser,
// the card reply parser and cJSON. The text is built on first use and shared, and each benchmark
// reports bytes processed, so their throughputs compare directly.
constexpr int kFiles = 20000;

const std::string& listing() {
  static const std::string text = [] {
    std::string t = "{\"cmd\":\"response_get_file_list\",\"result\":\"success\",\"file_number\":" +
                    std::to_string(kFiles) + ",\"file_list\":[";
    // Starting at 100000 keeps the number at six digits up to 119999, and the sizes stay at seven
    // digits, so all entries have equal length apart from the leading comma.
    for (int i = 0; i < kFiles; ++i)
      t += (i ? "," : "") + std::string("{\"file_name\":\"20261212_") + std::to_string(100000 + i) +
           ".mp4\",\"file_size\":\"" + std::to_string(1048576 + i * 37) + "\"}";
    return t + "]}\r\n";
  }();
  return text;
}

void JsonTreeParseListing(benchmark::State& state) {
  for (auto _ : state) {
    json_node* root = nullptr;
    if (json_parse_document(&root, listing().c_str()) != JSON_RESULT_OK)
      state.SkipWithError("parse");
    // Freeing is inside the timed loop, as in the cJSON run, so both pay for building and
    // releasing their tree.
    json_free_value(&root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listing().size()));
}
BENCHMARK(JsonTreeParseListing);

void JsonSaxyReadListing(benchmark::State& state) {
  json_saxy_handlers none{};
  for (auto _ : state) {
    // The state is zeroed for each pass, so nothing carries over from the previous text; the
    // handlers are zeroed too, leaving only the cost of reading.
    json_saxy_state s{};
    for (char c : listing()) json_saxy_parse(&s, &none, c);
    json_saxy_end(&s, &none);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listing().size()));
}
BENCHMARK(JsonSaxyReadListing);

void SdCardReplyParseListing(benchmark::State& state) {
  for (auto _ : state) {
    auto reply = devlink::SdCardReply::parse(listing());
    // Keeps the compiler from dropping the parse as unused. The reply is destroyed at the end of
    // each pass, within the measured time.
    benchmark::DoNotOptimize(reply.files.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listing().size()));
}
BENCHMARK(SdCardReplyParseListing);

void CJsonParseListing(benchmark::State& state) {
  for (auto _ : state) {
    cJSON* root = cJSON_ParseWithLength(listing().data(), listing().size());
    if (!root) state.SkipWithError("parse");
    cJSON_Delete(root);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(listing().size()));
}
BENCHMARK(CJsonParseListing);

}  // namespace

BENCHMARK_MAIN();
