#include "onestore/page/json/texts.hpp"

#include <string_view>

#include "onestore/page/json/edit.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

template <class C>
bool all_utf8(const typename C::Type& value) {
  const auto valid = [](std::string_view text) { return is_valid_utf8(text); };
  return json::each_text<C>(value, valid);
}

}  // namespace

bool texts_are_utf8(const PageOp& op) { return all_utf8<json::Enum<PageOp>>(op); }

bool texts_are_utf8(const SectionOp& op) { return all_utf8<json::Enum<SectionOp>>(op); }

}  // namespace onestore
