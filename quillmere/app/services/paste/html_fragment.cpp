// Clipboard HTML read into text and pictures; see the header.
//
// A forgiving reader rather than a parser: a tag runs from "<" to the first ">" outside quotes, text runs
// to the next "<", and no structure is checked, since what programs put on the clipboard is rarely well
// formed and a paste must never fail on it.
#include "quillmere/app/services/paste/html_fragment.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "quillmere/app/services/paste/paste.hpp"
#include "quillmere/desktop/file_texts.hpp"

namespace quillmere {
namespace html_fragment_detail {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

// The length of the White_Space character at `text[at]`, or 0 when none starts there.
std::size_t space_at(std::string_view text, std::size_t at) {
  const auto point = utf8_code_point_at(text, at);
  return point && is_white_space_code_point(point->first) ? point->second : 0;
}

// The code point at `text[at]` and its length; a byte that starts no sequence stands for itself.
std::pair<char32_t, std::size_t> point_at(std::string_view text, std::size_t at) {
  if (const auto point = utf8_code_point_at(text, at)) return *point;
  return {static_cast<unsigned char>(text[at]), 1};
}

std::optional<char32_t> named_entity(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, char32_t>, 6> kNamed{{
      {"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}, {"nbsp", 0xA0}}};
  for (const auto& [known, c] : kNamed)
    if (known == name) return c;
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(value);
}

// Every trailing "px" removed, the rest read as a number; present only above zero.
std::optional<float> requested_side(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  std::string_view text = *value;
  while (text.ends_with("px")) text.remove_suffix(2);
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  float number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!(number > 0)) return std::nullopt;
  return number;
}

// Base64 as pasted HTML writes it: white space and "=" anywhere, either alphabet; bits left at the end
// make no byte. None for any other character.
std::optional<std::vector<std::uint8_t>> base64_bytes(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+' || c == '-') value = 62;
    else if (c == '/' || c == '_') value = 63;
    else if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '=') continue;
    else return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> held));
      bits &= (1u << held) - 1;
    }
  }
  return out;
}

// The bytes of a data: address, or none when it has no comma or its base64 does not read.
std::optional<std::vector<std::uint8_t>> data_address_bytes(std::string_view address) {
  const std::string_view rest = address.substr(5);  // past "data:"
  const std::size_t comma = rest.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view payload = rest.substr(comma + 1);
  if (rest.substr(0, comma).ends_with(";base64")) return base64_bytes(payload);
  const std::string decoded = percent_decode_bytes(payload);
  return std::vector<std::uint8_t>(decoded.begin(), decoded.end());
}

// Spaces (U+0020) at the end of the pending text removed.
void drop_trailing_spaces(std::string& buffer) {
  while (!buffer.empty() && buffer.back() == ' ') buffer.pop_back();
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

bool block_element(std::string_view name) {
  return one_of(name, {"p", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dt", "dd", "div", "pre",
                       "table", "header", "footer", "figure", "section", "article", "blockquote", "figcaption"});
}

bool skipped_element(std::string_view name) { return one_of(name, {"head", "style", "title", "script"}); }

class Walk {
 public:
  explicit Walk(std::vector<RemotePicture>& remote) : remote_(remote) {}

  // The tag text between "<" and ">".
  void tag(std::string_view text) {
    const bool closing = text.starts_with('/');
    const std::string_view after = closing ? text.substr(1) : text;
    std::size_t end = 0;
    while (end < after.size() && after[end] != '/' && space_at(after, end) == 0) end += point_at(after, end).second;
    std::string name(after.substr(0, end));
    for (char& c : name) c = lower(c);
    if (skipped_) {
      if (closing && name == *skipped_) skipped_.reset();
      return;
    }
    if (name == "br") {
      drop_trailing_spaces(buffer_);
      buffer_ += '\n';
    } else if (block_element(name)) {
      drop_trailing_spaces(buffer_);
      if (!buffer_.empty() && buffer_.back() != '\n') buffer_ += '\n';
    } else if (!closing && skipped_element(name)) {
      skipped_ = std::move(name);
    } else if (!closing && name == "img") {
      picture(text);
    }
  }

  void text(std::string_view run) {
    if (skipped_) return;
    const std::string decoded = decode_html_entities(run);
    for (std::size_t at = 0; at < decoded.size();) {
      const auto [c, length] = point_at(decoded, at);
      if (c == 0xA0) {
        buffer_ += ' ';
      } else if (length == space_at(decoded, at)) {
        if (!buffer_.empty() && buffer_.back() != ' ' && buffer_.back() != '\n') buffer_ += ' ';
      } else {
        buffer_.append(decoded, at, length);
      }
      at += length;
    }
  }

  std::vector<PastePiece> finish() {
    flush_pasted_text(buffer_, pieces_);
    return std::move(pieces_);
  }

 private:
  void picture(std::string_view tag) {
    const std::optional<std::string> source = find_tag_attribute(tag, "src");
    if (!source) return;
    std::string address = decode_html_entities(*source);
    const RequestedSize requested{requested_side(find_tag_attribute(tag, "width")),
                                  requested_side(find_tag_attribute(tag, "height"))};
    if (fetchable_picture_source(address)) {
      // A file of this machine is read where a web picture is fetched: off this thread, where a device
      // or a pipe that never ends can hang nothing that the user waits on.
      if (address.starts_with("file://") && !is_utf8(percent_decode_bytes(std::string_view(address).substr(7))))
        return;
      remote_.push_back(RemotePicture{std::move(address), requested});
      flush_pasted_text(buffer_, pieces_);
      pieces_.emplace_back(paste_piece::PendingPicture{});
      return;
    }
    if (!address.starts_with("data:")) return;
    std::optional<std::vector<std::uint8_t>> bytes = data_address_bytes(address);
    if (!bytes) return;
    const std::optional<PictureSize> size = pasted_picture_size(*bytes, requested);
    if (!size) return;
    flush_pasted_text(buffer_, pieces_);
    pieces_.emplace_back(paste_piece::Picture{onestore::SharedBytes(std::move(*bytes)), *size});
  }

  std::vector<RemotePicture>& remote_;
  std::string buffer_;
  std::vector<PastePiece> pieces_;
  std::optional<std::string> skipped_;  // the element whose content is being dropped
};

// What lies after the first start mark and before the first end mark after it, each when present.
std::string_view chosen_fragment(std::string_view html) {
  constexpr std::string_view kStart = "<!--StartFragment-->";
  if (const std::size_t start = html.find(kStart); start != std::string_view::npos)
    html.remove_prefix(start + kStart.size());
  if (const std::size_t end = html.find("<!--EndFragment-->"); end != std::string_view::npos)
    html = html.substr(0, end);
  return html;
}

}  // namespace html_fragment_detail

namespace hf = html_fragment_detail;

bool html_has_picture(std::string_view html) {
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1))
    if (hf::equal_folded(html.substr(at, 4), "<img")) return true;
  return false;
}

std::optional<std::string> find_tag_attribute(std::string_view tag, std::string_view name) {
  std::size_t searched = 0;  // past the previous value
  while (true) {
    const std::size_t equals = tag.find('=', searched);
    if (equals == std::string_view::npos) return std::nullopt;
    // The last word before the "=".
    std::string_view word;
    bool in_word = false;
    std::size_t word_start = searched;
    for (std::size_t at = searched; at < equals;) {
      if (const std::size_t space = hf::space_at(tag, at); space > 0) {
        in_word = false;
        at += space;
        continue;
      }
      if (!in_word) word_start = at;
      in_word = true;
      at += hf::point_at(tag, at).second;
      word = tag.substr(word_start, at - word_start);
    }
    if (word.empty()) return std::nullopt;
    std::size_t at = equals + 1;
    while (at < tag.size()) {
      const std::size_t space = hf::space_at(tag, at);
      if (space == 0) break;
      at += space;
    }
    if (at >= tag.size()) return std::nullopt;
    std::string_view value;
    if (tag[at] == '"' || tag[at] == '\'') {
      const std::size_t close = tag.find(tag[at], at + 1);
      if (close == std::string_view::npos) return std::nullopt;
      value = tag.substr(at + 1, close - at - 1);
      searched = close + 1;
    } else {
      std::size_t end = at;
      while (end < tag.size() && hf::space_at(tag, end) == 0) end += hf::point_at(tag, end).second;
      value = tag.substr(at, end - at);
      searched = end;
    }
    if (hf::equal_folded(word, name)) return std::string(value);
  }
}

std::string decode_html_entities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '&') {
      const std::size_t semicolon = text.find(';', at + 1);
      if (semicolon != std::string_view::npos && semicolon - at - 1 <= 10) {
        if (const std::optional<char32_t> c = hf::named_entity(text.substr(at + 1, semicolon - at - 1))) {
          onestore::append_utf8(out, static_cast<std::uint32_t>(*c));
          at = semicolon + 1;
          continue;
        }
      }
    }
    out += text[at++];
  }
  return out;
}

void flush_pasted_text(std::string& buffer, std::vector<PastePiece>& pieces) {
  const std::string_view trimmed = trim_white_space(buffer);
  if (!trimmed.empty()) pieces.emplace_back(paste_piece::Text{std::string(trimmed)});
  buffer.clear();
}

std::vector<PastePiece> paste_html_fragment(std::string_view whole, std::vector<RemotePicture>& remote) {
  // Text the page holds is UTF-8; bytes of the clipboard that are none stand as U+FFFD.
  const std::string valid = replace_invalid_utf8(whole);
  const std::string_view html = hf::chosen_fragment(valid);
  hf::Walk walk(remote);
  std::size_t at = 0;
  while (at < html.size()) {
    if (html.substr(at, 4) == "<!--") {
      const std::size_t close = html.find("-->", at + 4);
      if (close == std::string_view::npos) break;  // the rest is dropped
      at = close + 3;
      continue;
    }
    if (html[at] == '<') {
      std::size_t end = at + 1;
      char quote = 0;
      for (; end < html.size(); ++end) {
        const char c = html[end];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      walk.tag(html.substr(at + 1, end - at - 1));
      at = end < html.size() ? end + 1 : html.size();
      continue;
    }
    const std::size_t next = std::min(html.find('<', at), html.size());
    walk.text(html.substr(at, next - at));
    at = next;
  }
  return walk.finish();
}

}  // namespace quillmere
