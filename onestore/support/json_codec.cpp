// The leaf codecs that are not written in their header.
#include "onestore/support/json_codec.hpp"

#include <cmath>
#include <string>

#include "onestore/support/text.hpp"

namespace onestore::json {

Value F32::write(float f, WriteFault& fault) {
  if (unwritable(f)) {
    fault.refuse(invalid_value(Value(static_cast<double>(f)), "a finite f32"));
    return nullptr;
  }
  return static_cast<double>(f);
}

void F32::emit(float f, TextWriter& out) {
  if (unwritable(f)) {
    out.fault().refuse(invalid_value(Value(static_cast<double>(f)), "a finite f32"));
    return out.null();
  }
  out.f32(f);
}

bool Text::writable(std::string_view s, WriteFault& fault) {
  if (is_valid_utf8(s)) return true;
  fault.refuse(text_not_utf8());
  return false;
}

Value Text::write(const std::string& s, WriteFault& fault) {
  if (!writable(s, fault)) return nullptr;
  return s;
}

void Char::emit(char32_t c, TextWriter& out) { out.string(write_char(c).get_ref<const std::string&>()); }

void ExGuidText::emit(const ExGuid& id, TextWriter& out) { out.string(ex_guid_text(id)); }

}  // namespace onestore::json
