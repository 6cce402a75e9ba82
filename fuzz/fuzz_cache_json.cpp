// The two cache JSON readers against each other. Byte 0 picks the record (modulo their count; the last is a
// queued edit, as the edit journal keeps it); the rest is the JSON text. Valid UTF-8 input must get one verdict from the text reader and the byte reader (the same
// value or the same error); other input must be refused by the byte reader, unless the bytes that are not
// UTF-8 lie outside every string. What reads is written, and the written text reads back equal and is
// written again byte for byte. A crash, a sanitizer report, a hang or a broken rule is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "notebook/json/cache_json.hpp"

namespace {

using namespace onestore;

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_cache_json: %s\n", what);
  std::abort();
}

template <class T>
void differ(std::string_view text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  auto by_bytes = notebook::from_cache_json_bytes<T>(bytes);
  auto by_text = notebook::from_cache_json_text<T>(text);
  if (by_bytes) {
    // What the byte reader takes is UTF-8 in every string, so the text reader sees the same input.
    if (!by_text || !(*by_text == *by_bytes)) fault("the byte reader read what the text reader did not");
  } else if (by_bytes.error().message != "invalid unicode code point") {
    if (by_text || !(by_text.error() == by_bytes.error())) fault("the readers gave different verdicts");
  }
  if (!by_text) return;
  auto written = notebook::to_cache_json(*by_text);
  if (!written) return;  // a value no reader could take back is refused, not written
  auto again = notebook::from_cache_json_text<T>(*written);
  if (!again || !(*again == *by_text)) fault("a written text does not read back equal");
  auto rewritten = notebook::to_cache_json(*again);
  if (!rewritten || *rewritten != *written) fault("a text read back is not written byte for byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 9) {
    case 0: differ<Page>(text); break;
    case 1: differ<PageObject>(text); break;
    case 2: differ<Kind>(text); break;
    case 3: differ<Definition>(text); break;
    case 4: differ<Layout>(text); break;
    case 5: differ<RuleLines>(text); break;
    case 6: differ<PageCreation>(text); break;
    case 7: differ<PageEdit>(text); break;
    default: differ<Edit>(text); break;
  }
  return 0;
}
