// The edit journal's two readers over arbitrary input: they give one verdict (the same edit, or the same
// error), and an edit that reads is written again and reads back equal, its text the same on a second
// writing. Any difference, a crash, a sanitizer report or a hang is a fault of the readers or the writer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "notebook/json/edit.hpp"

namespace {

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_edit_journal: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto by_bytes = notebook::edit_from_json_bytes(bytes);
  // The text reader takes stored text, which is UTF-8: it sees only what the byte reader accepts as such,
  // so the verdicts are compared where the byte reader did not stop at a code point.
  auto by_text = notebook::edit_from_json_text(std::string_view(reinterpret_cast<const char*>(data), size));
  if (by_bytes.has_value() != by_text.has_value()) {
    if (by_bytes || by_bytes.error().message != "invalid unicode code point") fault("the readers disagree");
    return 0;
  }
  if (!by_bytes) {
    if (by_bytes.error().message != "invalid unicode code point" && !(by_bytes.error() == by_text.error())) {
      fault("the readers fail differently");
    }
    return 0;
  }
  if (!(*by_bytes == *by_text)) fault("the readers read different edits");
  // An edit with a float that is not finite cannot come from text; the writer takes every edit read.
  auto text = notebook::edit_to_json(*by_bytes);
  if (!text) fault("an edit that was read cannot be written");
  auto back = notebook::edit_from_json_text(*text);
  if (!back || !(*back == *by_bytes)) fault("the written edit reads back differently");
  auto again = notebook::edit_to_json(*back);
  if (!again || *again != *text) fault("the second writing differs");
  return 0;
}
