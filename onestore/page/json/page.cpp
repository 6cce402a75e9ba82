#include "onestore/page/json/page.hpp"

#include <string>
#include <utility>

#include "onestore/support/base64.hpp"
#include "onestore/support/json.hpp"

namespace onestore {

json::JsonResult<json::Value> page_to_value(const Page& page) { return json::to_value(page); }
json::JsonResult<std::string> page_to_text(const Page& page) {
  return json::write_text<json::CodecFor<Page>::type>(page);
}

json::Value ex_guids_to_value(std::span<const ExGuid> identities) {
  json::Value out = json::Value::array();
  auto& elements = out.get_ref<json::Value::array_t&>();
  elements.reserve(identities.size());
  for (const ExGuid& id : identities) elements.push_back(json::write_ex_guid(id));
  return out;
}

json::JsonResult<Page> read_page(const json::Value& value) { return json::from_value<Page>(value); }

json::JsonResult<std::vector<ExGuid>> read_ex_guids(const json::Value& value) {
  return json::List<json::ExGuidText>::read(value);
}

}  // namespace onestore

namespace onestore::json {

Value Payload::write(const Type& payload, WriteFault&) {
  if (!payload) return nullptr;
  return base64_encode(payload->view());
}

JsonResult<Payload::Type> Payload::read(const Value& v) {
  if (v.is_null()) return Type{};
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a Base64 string"));
  const std::string& text = v.get_ref<const std::string&>();
  auto bytes = base64_decode(text);
  if (!bytes) {
    return std::unexpected(custom("invalid Base64 text of " + std::to_string(text.size()) +
                                  " characters: the standard alphabet with \"=\" padding is expected"));
  }
  return Type(SharedBytes(std::move(*bytes)));
}

namespace {

JsonError payload_error(std::size_t length) {
  return custom("invalid Base64 text of " + std::to_string(length) +
                " characters: the standard alphabet with \"=\" padding is expected");
}

}  // namespace

bool Payload::parse(TextReader& in, Type& out) {
  const int c = in.peek();
  if (c == 'n') {
    out.reset();
    return in.literal("null");
  }
  if (c != '"') return in.invalid_type("a Base64 string");
  const std::size_t at = in.position();
  std::string_view text;
  if (!in.string(text)) return false;
  auto bytes = base64_decode(text);
  if (!bytes) return in.fail_at(at, payload_error(text.size()));
  out = SharedBytes(std::move(*bytes));
  return true;
}

void Payload::emit(const Type& payload, TextWriter& out) {
  if (!payload) return out.null();
  out.string(base64_encode(payload->view()));
}

}  // namespace onestore::json

namespace onestore::json {

template struct Record<Page>;
template struct Record<Definition>;
template struct Record<RuleLines>;
template struct Record<vertical_rule::Grid>;
template struct Record<Title>;
template struct Record<Outline>;
template struct Record<Unsupported>;
template struct Record<PageParagraph>;
template struct Record<MediaIndex>;
template struct Record<TextObject>;
template struct Record<Paragraph>;
template struct Record<Span>;
template struct Record<Table>;
template struct Record<TableColumn>;
template struct Record<TableRow>;
template struct Record<TableCell>;
template struct Record<Image>;
template struct Record<Printout>;
template struct Record<Recognized>;
template struct Record<Attachment>;
template struct Record<Recording>;
template struct Record<Ink>;
template struct Record<InkStroke>;
template struct Record<ink_shape::Closed>;
template struct Enum<PageObject>;
template struct Enum<ParagraphContent>;
template struct Enum<VerticalRule>;
template struct Enum<DateField>;
template struct Enum<InkShape>;

}  // namespace onestore::json
