#include "onestore/support/base64.hpp"
#include "onestore/support/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace onestore::json {
namespace {

Value parse(std::string_view text) { return Value::parse(text); }

// The message a read fails with, or "ok".
template <class T>
std::string outcome(const JsonResult<T>& r) {
  return r ? "ok" : r.error().message;
}

TEST(JsonDescribe, NamesTheKindFound) {
  struct Case {
    Value value;
    std::string text;
  };
  const Case cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {parse("5"), "integer `5`"},
      {Value(std::int64_t{5}), "integer `5`"},  // a signed holder of a positive number
      {parse("-3"), "integer `-3`"},
      {parse("18446744073709551615"), "integer `18446744073709551615`"},
      {1.5, "floating point `1.5`"},
      {1.0, "floating point `1.0`"},
      {-2.0, "floating point `-2.0`"},
      {0.1, "floating point `0.1`"},
      {0.0, "floating point `0.0`"},
      {-0.0, "floating point `-0.0`"},
      {123.456, "floating point `123.456`"},
      {1e15, "floating point `1000000000000000.0`"},
      {1e16, "floating point `1e16`"},
      {18446744073709551616.0, "floating point `1.8446744073709552e19`"},
      {1e300, "floating point `1e300`"},
      {0.00001, "floating point `0.00001`"},
      {1e-7, "floating point `1e-7`"},
      {-1.5e-7, "floating point `-1.5e-7`"},
      {std::numeric_limits<double>::quiet_NaN(), "floating point `NaN`"},
      {-std::numeric_limits<double>::infinity(), "floating point `-inf`"},
      {"text", "string \"text\""},
      {"a\"b\\c\n\x01", "string \"a\\\"b\\\\c\\n\\u{1}\""},
      {Value::array(), "sequence"},
      {Value::object(), "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.value), c.text) << c.value.dump();
}

TEST(JsonMessages, ComposedInOneWording) {
  EXPECT_EQ(invalid_type(parse("5"), "struct Layout").message, "invalid type: integer `5`, expected struct Layout");
  EXPECT_EQ(invalid_value(parse("3"), "variant index 0 <= i < 3").message,
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(invalid_length(2, "struct TextRun with 4 elements").message,
            "invalid length 2, expected struct TextRun with 4 elements");
  EXPECT_EQ(missing_field("name").message, "missing field `name`");
  EXPECT_EQ(duplicate_field("level").message, "duplicate field `level`");
  EXPECT_EQ(custom("anything").message, "anything");

  const std::string_view none[] = {""};
  const std::string_view one[] = {"Date"};
  const std::string_view two[] = {"Date", "Time"};
  const std::string_view three[] = {"Section", "PageSeries", "Manifest"};
  EXPECT_EQ(unknown_variant("x", std::span(none, 0)).message, "unknown variant `x`, there are no variants");
  EXPECT_EQ(unknown_variant("x", one).message, "unknown variant `x`, expected `Date`");
  EXPECT_EQ(unknown_variant("date", two).message, "unknown variant `date`, expected `Date` or `Time`");
  EXPECT_EQ(unknown_variant("page", three).message,
            "unknown variant `page`, expected one of `Section`, `PageSeries`, `Manifest`");

  EXPECT_EQ(struct_expectation("Layout"), "struct Layout");
  EXPECT_EQ(struct_expectation("TableCell", 6), "struct TableCell with 6 elements");
  EXPECT_EQ(struct_expectation("Span", 1), "struct Span with 1 element");
  EXPECT_EQ(struct_variant_expectation("Kind", "Page"), "struct variant Kind::Page");
  EXPECT_EQ(struct_variant_expectation("Kind", "Section", 1), "struct variant Kind::Section with 1 element");
  EXPECT_EQ(struct_variant_expectation("PageOp", "Split", 5), "struct variant PageOp::Split with 5 elements");
}

TEST(JsonPrimitives, AcceptedAndRefusedValues) {
  using Read = std::function<std::string(const Value&)>;
  auto reader = [](auto f) -> Read { return [f](const Value& v) { return outcome(f(v)); }; };
  struct Case {
    const char* reader_name;
    Read read;
    const char* input;
    std::string expected;
  };
  const Read b = reader(read_bool), u8 = reader(read_u8), u16 = reader(read_u16), u32 = reader(read_u32),
             u64 = reader(read_u64), i32 = reader(read_i32), f32 = reader(read_f32), str = reader(read_string),
             ch = reader(read_char), bytes = reader(read_byte_list), guid = reader(read_guid_bytes);
  const Case cases[] = {
      {"bool", b, "true", "ok"},
      {"bool", b, "null", "invalid type: null, expected a boolean"},
      {"bool", b, "1", "invalid type: integer `1`, expected a boolean"},
      {"u8", u8, "255", "ok"},
      {"u8", u8, "256", "invalid value: integer `256`, expected u8"},
      {"u16", u16, "65535", "ok"},
      {"u16", u16, "65536", "invalid value: integer `65536`, expected u16"},
      {"u32", u32, "7", "ok"},
      {"u32", u32, "4294967295", "ok"},
      {"u32", u32, "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"u32", u32, "-1", "invalid value: integer `-1`, expected u32"},
      {"u32", u32, "1.0", "invalid type: floating point `1.0`, expected u32"},
      {"u32", u32, "1e3", "invalid type: floating point `1000.0`, expected u32"},
      {"u32", u32, "\"7\"", "invalid type: string \"7\", expected u32"},
      {"u64", u64, "18446744073709551615", "ok"},
      {"u64", u64, "-5", "invalid value: integer `-5`, expected u64"},
      {"u64", u64, "18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {"i32", i32, "-2147483648", "ok"},
      {"i32", i32, "2147483648", "invalid value: integer `2147483648`, expected i32"},
      {"i32", i32, "-2147483649", "invalid value: integer `-2147483649`, expected i32"},
      {"f32", f32, "10", "ok"},
      {"f32", f32, "-3", "ok"},
      {"f32", f32, "null", "invalid type: null, expected f32"},
      {"f32", f32, "[]", "invalid type: sequence, expected f32"},
      {"string", str, "\"\"", "ok"},
      {"string", str, "{}", "invalid type: map, expected a string"},
      {"char", ch, "\"\xF0\x9F\x98\x80\"", "ok"},
      {"char", ch, "\"\"", "invalid value: string \"\", expected a character"},
      {"char", ch, "\"ab\"", "invalid value: string \"ab\", expected a character"},
      {"char", ch, "97", "invalid type: integer `97`, expected a character"},
      {"bytes", bytes, "[]", "ok"},
      {"bytes", bytes, "[0, 255]", "ok"},
      {"bytes", bytes, "[0, 256]", "invalid value: integer `256`, expected u8"},
      {"bytes", bytes, "\"AA==\"", "invalid type: string \"AA==\", expected a sequence"},
      {"guid", guid, "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]", "ok"},
      {"guid", guid, "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14]", "invalid length 15, expected an array of length 16"},
      {"guid", guid, "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]",
       "invalid length 17, expected fewer elements in array"},
      {"guid", guid, "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,256]", "invalid value: integer `256`, expected u8"},
      // An element is read before the array is found short.
      {"guid", guid, "[\"x\"]", "invalid type: string \"x\", expected u8"},
      {"guid", guid, "null", "invalid type: null, expected an array of length 16"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(parse(c.input)), c.expected) << c.reader_name << " " << c.input;
}

TEST(JsonPrimitives, ValuesRead) {
  EXPECT_EQ(*read_u64(parse("18446744073709551615")), 18446744073709551615ull);
  EXPECT_EQ(*read_u32(Value(std::int64_t{7})), 7u);
  EXPECT_EQ(*read_i32(parse("-2147483648")), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(*read_f32(parse("10")), 10.0f);
  EXPECT_EQ(*read_f32(parse("0.1")), 0.1f);  // rounded to the nearest single-precision value
  EXPECT_TRUE(std::isinf(*read_f32(parse("1e300"))));
  EXPECT_EQ(*read_char(parse("\"\xC3\xA9\"")), U'\u00E9');
  EXPECT_EQ(*read_char(parse("\"\xF0\x9F\x98\x80\"")), U'\U0001F600');
  EXPECT_EQ(*read_byte_list(parse("[1, 2, 255]")), (std::vector<std::uint8_t>{1, 2, 255}));
  Guid g = *read_guid_bytes(parse("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]"));
  EXPECT_EQ(g.bytes[0], 0);
  EXPECT_EQ(g.bytes[15], 15);
  EXPECT_EQ(write_guid_bytes(g).dump(), "[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]");
}

TEST(JsonPrimitives, WritersOfSharedEncodings) {
  EXPECT_TRUE(write_f32(std::numeric_limits<float>::quiet_NaN()).is_null());
  EXPECT_TRUE(write_f32(-std::numeric_limits<float>::infinity()).is_null());
  EXPECT_EQ(*read_f32(write_f32(0.1f)), 0.1f);
  EXPECT_EQ(write_char(U'\U0001F600'), Value("\xF0\x9F\x98\x80"));
  EXPECT_EQ(*read_char(write_char(U'x')), U'x');
  EXPECT_EQ(write_char(char32_t{0xD800}), Value("\xEF\xBF\xBD"));  // not a scalar value
  const std::uint8_t bytes[] = {0, 127, 255};
  EXPECT_EQ(write_byte_list(bytes).dump(), "[0,127,255]");
  EXPECT_EQ(write_byte_list({}).dump(), "[]");
}

TEST(JsonPrimitives, ListsAndOptionals) {
  EXPECT_EQ(outcome(read_list<std::uint32_t>(parse("[1, -1, \"x\"]"), read_u32)),
            "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(outcome(read_list<std::uint32_t>(parse("{}"), read_u32)), "invalid type: map, expected a sequence");
  auto absent = read_optional(parse("null"), read_u32);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  EXPECT_EQ(**read_optional(parse("3"), read_u32), 3u);
  // A value of the wrong kind is not taken as absent.
  EXPECT_EQ(outcome(read_optional(parse("true"), read_u32)), "invalid type: boolean `true`, expected u32");
}

}  // namespace

// A record of three fields: `id` required, `size` optional, `mode` defaulted.
struct Sample {
  std::uint32_t id = 0;
  std::optional<std::uint32_t> size;
  std::uint32_t mode = 9;
};

// `mode` defaulted, then `flag` required.
struct Flagged {
  std::uint32_t id = 0;
  std::uint32_t mode = 0;
  bool flag = false;
};

template <>
struct Fields<Sample> {
  static constexpr std::string_view name = "Sample";
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, U32{});
    v.optional("size", k.size, U32{});
    v.defaulted("mode", k.mode, U32{});
  }
};

template <>
struct Fields<Flagged> {
  static constexpr std::string_view name = "R";
  static constexpr Keys keys = Keys::Refuse;
  template <class K, class V>
  static void visit(K& k, V& v) {
    v.required("id", k.id, U32{});
    v.defaulted("mode", k.mode, U32{});
    v.required("flag", k.flag, Bool{});
  }
};

namespace {

JsonResult<Sample> read_sample(const Value& v, bool positional = true, std::size_t first = 0) {
  static const RecordShape keyed_only = declared_shape<Sample>("struct Sample", Keys::Skip, false);
  Sample s;
  auto r = read_fields(v, s, positional ? shape_of<Sample>() : keyed_only, first);
  if (!r) return std::unexpected(r.error());
  return s;
}

TEST(JsonRecord, KeyedAndPositionalFailures) {
  struct Case {
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct Sample"},
      {"null", "invalid type: null, expected struct Sample"},
      {"\"id\"", "invalid type: string \"id\", expected struct Sample"},
      {"{}", "missing field `id`"},
      {"{\"size\": 1, \"mode\": 2}", "missing field `id`"},
      // A failing member is reported before a missing key, and the first faulty key in byte order wins.
      {"{\"size\": -1}", "invalid value: integer `-1`, expected u32"},
      {"{\"mode\": true, \"size\": -1}", "invalid type: boolean `true`, expected u32"},
      {"{\"id\": 1, \"size\": \"x\"}", "invalid type: string \"x\", expected u32"},
      {"{\"size\": \"x\", \"id\": true}", "invalid type: boolean `true`, expected u32"},
      // Keys match whole and by case; unknown ones are never examined.
      {"{\"ID\": 1}", "missing field `id`"},
      {"{\"i\": 1, \"idx\": 2}", "missing field `id`"},
      {"[]", "invalid length 0, expected struct Sample with 3 elements"},
      {"[1]", "invalid length 1, expected struct Sample with 3 elements"},
      {"[-1]", "invalid value: integer `-1`, expected u32"},
      {"[1, null, 2, 3]", "invalid length 4, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(read_sample(parse(c.input))), c.expected) << c.input;
}

TEST(JsonRecord, MissingFieldsSettled) {
  // Defaults and absent values replace what the record held before the read.
  auto keyed = read_sample(parse("{\"id\": 4, \"other\": {\"anything\": [1, 2]}}"));
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->id, 4u);
  EXPECT_FALSE(keyed->size);
  EXPECT_EQ(keyed->mode, 0u);

  auto full = read_sample(parse("{\"id\": 4, \"size\": 5, \"mode\": 6}"));
  ASSERT_TRUE(full);
  EXPECT_EQ(*full->size, 5u);
  EXPECT_EQ(full->mode, 6u);

  // The positional form may stop before a closing run of defaulted fields, not before an optional one.
  auto shortened = read_sample(parse("[4, null]"));
  ASSERT_TRUE(shortened);
  EXPECT_EQ(shortened->id, 4u);
  EXPECT_FALSE(shortened->size);
  EXPECT_EQ(shortened->mode, 0u);
  auto all = read_sample(parse("[4, 5, 6]"));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->mode, 6u);
}

TEST(JsonRecord, DefaultPassedOverBeforeARequiredField) {
  EXPECT_EQ(outcome(from_value<Flagged>(parse("[1]"))), "invalid length 2, expected struct R with 3 elements");
  auto read = from_value<Flagged>(parse("[1, 2, true]"));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->flag);
}

TEST(JsonRecord, RefusedUnknownKeysAreFaultsInKeyOrder) {
  struct Case {
    const char* input;
    std::string expected;
  };
  const std::string unknown = "unknown field `%`, expected one of `id`, `mode`, `flag`";
  const auto naming = [&unknown](const char* key) {
    std::string text = unknown;
    return text.replace(text.find('%'), 1, key);
  };
  const Case cases[] = {
      {R"({"id": 1, "flag": true, "extra": null})", naming("extra")},
      {R"({"id": 1, "flag": true, "Id": 1})", naming("Id")},
      // "extra" sorts before "flag", "z" after it.
      {R"({"flag": 1, "extra": 0})", naming("extra")},
      {R"({"flag": 1, "z": 0})", "invalid type: integer `1`, expected a boolean"},
      // An unknown key is a fault of a member present, so it comes before a missing key.
      {R"({"x": 1})", naming("x")},
      {R"({"id": 1})", "missing field `flag`"},
      {R"({"id": 1, "flag": false})", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(from_value<Flagged>(parse(c.input))), c.expected) << c.input;
}

TEST(JsonRecord, KeyedOnlyAndLeadingElements) {
  EXPECT_EQ(outcome(read_sample(parse("[1, 2, 3]"), false)), "invalid type: sequence, expected struct Sample");
  EXPECT_TRUE(read_sample(parse("{\"id\": 1}"), false));
  // Fields after a leading tag element; lengths count the fields only.
  auto tagged = read_sample(parse("[\"tag\", 7, 8]"), true, 1);
  ASSERT_TRUE(tagged);
  EXPECT_EQ(tagged->id, 7u);
  EXPECT_EQ(*tagged->size, 8u);
  EXPECT_EQ(outcome(read_sample(parse("[\"tag\"]"), true, 1)),
            "invalid length 0, expected struct Sample with 3 elements");
  EXPECT_EQ(outcome(read_sample(parse("[\"tag\", 1, 2, 3, 4]"), true, 1)),
            "invalid length 4, expected fewer elements in array");
}

const std::string_view kVariants[] = {"Date", "Time", "Line"};

TEST(JsonEnumeration, InternallyTagged) {
  struct Case {
    const char* input;
    std::string expected;  // the index, or the message
  };
  const Case cases[] = {
      {"{\"type\": \"Time\", \"other\": 1}", "1"},
      {"[\"Line\", 1, 2]", "2"},
      {"{}", "missing field `type`"},
      {"{\"Type\": \"Date\"}", "missing field `type`"},
      {"{\"type\": 5}", "invalid type: integer `5`, expected variant identifier"},
      {"{\"type\": null}", "invalid type: null, expected variant identifier"},
      {"{\"type\": \"date\"}", "unknown variant `date`, expected one of `Date`, `Time`, `Line`"},
      {"[]", "invalid length 0, expected internally tagged enum E"},
      {"[1]", "invalid type: integer `1`, expected variant identifier"},
      {"5", "invalid type: integer `5`, expected internally tagged enum E"},
      {"\"Date\"", "invalid type: string \"Date\", expected internally tagged enum E"},
  };
  for (const Case& c : cases) {
    auto r = read_tag(parse(c.input), "type", "internally tagged enum E", kVariants);
    EXPECT_EQ(r ? std::to_string(*r) : r.error().message, c.expected) << c.input;
  }
}

TEST(JsonEnumeration, ExternallyTagged) {
  struct Case {
    const char* input;
    bool accept_index;
    std::string expected;  // index and payload, or the message
  };
  const Case cases[] = {
      {"\"Date\"", false, "0 none"},
      {"{\"Time\": null}", false, "1 null"},
      {"{\"Line\": [1, 2]}", false, "2 [1,2]"},
      {"\"date\"", false, "unknown variant `date`, expected one of `Date`, `Time`, `Line`"},
      {"{\"Lines\": 1}", false, "unknown variant `Lines`, expected one of `Date`, `Time`, `Line`"},
      {"{}", false, "invalid value: map, expected map with a single key"},
      {"{\"Date\": null, \"Time\": null}", false, "invalid value: map, expected map with a single key"},
      {"5", false, "invalid type: integer `5`, expected string or map"},
      {"[\"Date\"]", false, "invalid type: sequence, expected string or map"},
      {"null", false, "invalid type: null, expected string or map"},
      {"1", true, "1 none"},
      {"3", true, "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {"-1", true, "invalid type: integer `-1`, expected string or map"},
  };
  for (const Case& c : cases) {
    const Value input = parse(c.input);  // the payload points into it
    auto r = read_external_variant(input, kVariants, c.accept_index);
    std::string got = r ? std::to_string(r->index) + " " + (r->payload ? r->payload->dump() : "none")
                        : r.error().message;
    EXPECT_EQ(got, c.expected) << c.input;
  }
}

TEST(JsonEnumeration, PayloadsOfBareAndCarryingVariants) {
  const Value zero = parse("0");
  const Value null_value = nullptr;
  EXPECT_TRUE(read_unit_payload(ExternalVariant{0, nullptr}));
  EXPECT_TRUE(read_unit_payload(ExternalVariant{0, &null_value}));
  EXPECT_EQ(read_unit_payload(ExternalVariant{0, &zero}).error().message,
            "invalid type: integer `0`, expected unit");
  EXPECT_EQ(*require_payload(ExternalVariant{1, &zero}, "newtype variant"), &zero);
  EXPECT_EQ(require_payload(ExternalVariant{1, nullptr}, "newtype variant").error().message,
            "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(require_payload(ExternalVariant{1, nullptr}, "struct variant").error().message,
            "invalid type: unit variant, expected struct variant");
}

TEST(JsonExGuid, TextFormReaders) {
  const std::string text = "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},1";
  const ExGuid id = *parse_ex_guid(text);
  EXPECT_EQ(write_ex_guid(id), Value(text));
  EXPECT_EQ(*deserialize_ex_guid(Value(text)), id);
  EXPECT_EQ(*ex_guid_from_content(Value("{7b5c52e4-d88c-4da7-aeb1-5378d02996d3},1")), id);
  EXPECT_EQ(*ex_guid_from_string(text), id);
  EXPECT_EQ(*ex_guid_from_key(text), id);

  const std::string invalid = "Invalid extended GUID at byte 0";
  for (const char* bad : {"{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},+1", "{7B5C52E4-D88C-4DA7-AEB1-5378D02996D3},01",
                          "{00000000-0000-0000-0000-000000000000},5", ""}) {
    EXPECT_EQ(deserialize_ex_guid(Value(bad)).error().message, invalid) << bad;
    EXPECT_EQ(ex_guid_from_content(Value(bad)).error().message, invalid) << bad;
    EXPECT_EQ(ex_guid_from_key(bad).error().message, invalid) << bad;
  }
  EXPECT_EQ(deserialize_ex_guid(parse("5")).error().message, "invalid type: integer `5`, expected a string");
  EXPECT_EQ(ex_guid_from_content(parse("[]")).error().message, "invalid type: sequence, expected a string");
  EXPECT_EQ(store_error_to_json(Error{1024, "Truncated structure"}).message, "Truncated structure at byte 1024");
}

TEST(JsonBase64, EncodesAndDecodesCanonically) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // RFC 4648 test vectors, plus bytes with every bit set.
  const Case cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFF\xFE", "///+"},
      {"\xFB\xEF", "++8="},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(base64_encode(bytes), c.text);
    auto decoded = base64_decode(c.text);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(*decoded, bytes) << c.text;
  }
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Zg==\n", "Zm9v\nYg==", " Zg=", "Zh==", "Zm9=", "Z===", "====",
                          "Zg==Zg==", "Z=g=", "Zm-v", "Zm_v"}) {
    EXPECT_FALSE(base64_decode(bad)) << bad;
  }
}

TEST(JsonTextMap, AKeyGivenTwiceIsKeptLastOrRefused) {
  using Lenient = TextMap<U32>;
  using Strict = TextMap<U32, MapKeys::Unique>;
  const std::map<std::string, std::uint32_t> distinct = {{"a", 1}, {"b", 2}};
  EXPECT_EQ(read_text<Lenient>(R"({"b":2,"a":1})"), distinct);
  EXPECT_EQ(read_text<Strict>(R"({"b":2,"a":1})"), distinct);
  EXPECT_EQ(read_text<Lenient>(R"({"a":1,"b":2,"a":3})"), (std::map<std::string, std::uint32_t>{{"a", 3}, {"b", 2}}));
  struct Case {
    const char* text;
    const char* expected;
  };
  for (const Case& c : {
           Case{R"({"a":1,"b":2,"a":3})", "duplicate field `a`"},
           Case{R"({"a":1,"a":)", "duplicate field `a`"},  // before its value is read
           Case{R"({"a":1,"a":"x"})", "duplicate field `a`"},
           Case{R"({"":1,"":2})", "duplicate field ``"},
       }) {
    EXPECT_EQ(outcome(read_text<Strict>(c.text)), c.expected) << c.text;
    EXPECT_EQ(outcome(read_bytes<Strict>({reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text)})),
              c.expected)
        << c.text;
  }
}

// What the value-tree writer and the text writer make of a value: "ok" or the message of each.
template <class C>
std::pair<std::string, std::string> written(const typename C::Type& value) {
  return {outcome(write_value<C>(value)), outcome(write_text<C>(value))};
}

// Both writers refuse a text the byte reader would refuse, strings and text keys alike.
TEST(JsonText, WritersRefuseTextThatIsNotUtf8) {
  const std::string bad = "a\xFF\xFE b";
  const std::string message = "a text that is not UTF-8 cannot be read back";
  const std::pair<std::string, std::string> ok{"ok", "ok"}, refused{message, message};
  EXPECT_EQ(written<Text>(bad), refused);
  EXPECT_EQ(written<Text>("\xED\xA0\x80"), refused);  // a surrogate
  EXPECT_EQ(written<Text>("\xC0\xAF"), refused);       // an overlong form
  EXPECT_EQ(written<Text>("caf\xC3\xA9 \xF0\x9F\x98\x80\n"), ok);
  EXPECT_EQ(written<List<Optional<Text>>>({"x", std::nullopt, bad}), refused);
  EXPECT_EQ(written<List<Optional<Text>>>({"x", std::nullopt}), ok);
  EXPECT_EQ((written<TextMap<U32>>({{"b", 1}, {bad, 2}})), refused);
  EXPECT_EQ((written<TextMap<U32>>({{"b", 1}, {"c", 2}})), ok);
}

}  // namespace
}  // namespace onestore::json
