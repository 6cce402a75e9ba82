// Clipboard HTML read into text and pictures; see the header.
//
// A forgiving reader rather than a parser: tags are found by "<" and their ">" outside quotes, anything
// that is no tag stays text, and no structure is checked, since what programs put on the clipboard is
// rarely well formed and a paste must never fail on it.
#include "quillmere/app/paste/html_fragment.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "onestore/onestore.hpp"

namespace quillmere {
namespace html_fragment_detail {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Where `needle` (lower case) starts in `text` at or after `from`, in any case.
std::size_t find_folded(std::string_view text, std::string_view needle, std::size_t from = 0) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size() && lower(text[at + i]) == needle[i]) ++i;
    if (i == needle.size()) return at;
  }
  return std::string_view::npos;
}

// A character reference's code point, one that no text may hold read as U+FFFD.
void append_utf8(std::string& out, char32_t c) {
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  onestore::append_utf8(out, static_cast<std::uint32_t>(c));
}

constexpr std::array<std::pair<std::string_view, char32_t>, 18> kNamedEntities{{
    {"amp", U'&'},      {"lt", U'<'},       {"gt", U'>'},       {"quot", U'"'},     {"apos", U'\''},
    {"nbsp", 0xA0},     {"copy", 0xA9},     {"reg", 0xAE},      {"trade", 0x2122},  {"hellip", 0x2026},
    {"mdash", 0x2014},  {"ndash", 0x2013},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"bull", 0x2022},   {"euro", 0x20AC},
}};

// The character of the entity at `text[at]` ("&") and the length it takes; none for an "&" that starts
// no entity this reader knows, which then stays as written.
std::optional<std::pair<char32_t, std::size_t>> entity_at(std::string_view text, std::size_t at) {
  const std::size_t end = text.find(';', at + 1);
  if (end == std::string_view::npos || end - at > 12) return std::nullopt;
  const std::string_view name = text.substr(at + 1, end - at - 1);
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t value = 0;
    const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    return std::pair{static_cast<char32_t>(value), end - at + 1};
  }
  for (const auto& [known, c] : kNamedEntities)
    if (known == name) return std::pair{c, end - at + 1};
  return std::nullopt;
}

std::string decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '&') {
      if (const auto entity = entity_at(text, at)) {
        append_utf8(out, entity->first);
        at += entity->second;
        continue;
      }
    }
    out += text[at++];
  }
  return out;
}

// A pixel count as an attribute writes it: digits, "px" allowed after them; none for anything else.
std::optional<std::uint32_t> pixels(std::string_view value) {
  while (!value.empty() && is_space(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_space(value.back())) value.remove_suffix(1);
  if (value.size() > 2 && lowered(value.substr(value.size() - 2)) == "px") value.remove_suffix(2);
  std::uint32_t count = 0;
  const auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), count);
  if (value.empty() || error != std::errc() || ptr != value.data() + value.size()) return std::nullopt;
  return count;
}

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // names lower case, values decoded
  std::size_t end = 0;                                          // just past its ">"
  std::optional<std::string> attribute(std::string_view wanted) const {
    for (const auto& [key, value] : attributes)
      if (key == wanted) return value;
    return std::nullopt;
  }
};

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
         c == '_';
}

// The tag at `html[at]` ("<"), or none when what follows the "<" cannot start one.
std::optional<Tag> tag_at(std::string_view html, std::size_t at) {
  Tag tag;
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  if (i >= html.size() || !((html[i] >= 'a' && html[i] <= 'z') || (html[i] >= 'A' && html[i] <= 'Z')))
    return std::nullopt;
  const std::size_t name_start = i;
  while (i < html.size() && is_name_char(html[i])) ++i;
  tag.name = lowered(html.substr(name_start, i - name_start));
  while (i < html.size() && html[i] != '>') {
    if (is_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    const std::size_t key_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    std::string key = lowered(html.substr(key_start, i - key_start));
    while (i < html.size() && is_space(html[i])) ++i;
    std::string value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const char quote = html[i++];
        const std::size_t close = html.find(quote, i);
        const std::size_t stop = close == std::string_view::npos ? html.size() : close;
        value = decoded(html.substr(i, stop - i));
        i = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        const std::size_t value_start = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
        value = decoded(html.substr(value_start, i - value_start));
      }
    }
    if (key.empty()) {
      ++i;  // a stray character: go on past it
      continue;
    }
    tag.attributes.emplace_back(std::move(key), std::move(value));
  }
  tag.end = i < html.size() ? i + 1 : html.size();
  return tag;
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

// Elements whose content is never shown text.
bool skipped_element(std::string_view name) {
  return one_of(name, {"script", "style", "head", "title", "template", "noscript"});
}

// Elements that start and end a line of their own.
bool block_element(std::string_view name) {
  return one_of(name, {"p",  "div", "li",  "ul",      "ol",     "tr",      "table",  "blockquote", "pre",
                       "h1", "h2",  "h3",  "h4",      "h5",     "h6",      "hr",     "section",    "article",
                       "header", "footer", "dd", "dt", "dl", "figure", "figcaption", "address", "main", "nav"});
}

// The pieces as they are built: text gathered until a picture ends it.
class Builder {
 public:
  void character(char c) {
    if (pending_space_ && !at_line_start()) text_ += ' ';
    pending_space_ = false;
    text_ += c;
  }
  void text(std::string_view run) {
    for (const char c : run) character(c);
  }
  void space() { pending_space_ = true; }
  void raw_line_break() {
    pending_space_ = false;
    text_ += '\n';
  }
  // The next text on a line of its own.
  void end_line() {
    if (!at_line_start()) raw_line_break();
    pending_space_ = false;
  }
  void cell() {
    if (!at_line_start()) text_ += '\t';
    pending_space_ = false;
  }
  void picture(PictureReference reference) {
    flush();
    pending_space_ = false;
    pieces_.emplace_back(std::move(reference));
  }
  std::vector<HtmlPiece> finish() {
    while (!text_.empty() && (text_.back() == '\n' || text_.back() == '\t' || text_.back() == ' ')) text_.pop_back();
    flush();
    return std::move(pieces_);
  }

 private:
  bool at_line_start() const { return text_.empty() || text_.back() == '\n'; }
  void flush() {
    if (!text_.empty()) pieces_.emplace_back(std::move(text_));
    text_.clear();
  }
  std::string text_;
  bool pending_space_ = false;
  std::vector<HtmlPiece> pieces_;
};

// The copying program's fragment marks, when both are there in order.
std::string_view marked_fragment(std::string_view html) {
  constexpr std::string_view kStart = "<!--startfragment-->";
  const std::size_t start = find_folded(html, kStart);
  if (start == std::string_view::npos) return html;
  const std::size_t end = find_folded(html, "<!--endfragment-->", start);
  if (end == std::string_view::npos) return html;
  return html.substr(start + kStart.size(), end - start - kStart.size());
}

}  // namespace html_fragment_detail

namespace hf = html_fragment_detail;

bool html_has_picture(std::string_view html) { return hf::find_folded(html, "<img") != std::string_view::npos; }

HtmlFragment paste_html_fragment(std::string_view whole) {
  const std::string_view html = hf::marked_fragment(whole);
  hf::Builder built;
  int preformatted = 0;
  std::size_t at = 0;
  while (at < html.size()) {
    const char c = html[at];
    if (c == '<') {
      if (html.substr(at, 4) == "<!--") {
        const std::size_t close = html.find("-->", at + 4);
        at = close == std::string_view::npos ? html.size() : close + 3;
        continue;
      }
      if (at + 1 < html.size() && (html[at + 1] == '!' || html[at + 1] == '?')) {
        const std::size_t close = html.find('>', at);
        at = close == std::string_view::npos ? html.size() : close + 1;
        continue;
      }
      if (std::optional<hf::Tag> tag = hf::tag_at(html, at)) {
        at = tag->end;
        if (!tag->closing && hf::skipped_element(tag->name)) {
          const std::size_t close = hf::find_folded(html, "</" + tag->name, at);
          const std::size_t past = close == std::string_view::npos ? close : html.find('>', close);
          at = past == std::string_view::npos ? html.size() : past + 1;
          continue;
        }
        if (tag->name == "br") {
          if (!tag->closing) built.raw_line_break();
        } else if (tag->name == "img") {
          if (!tag->closing)
            built.picture(PictureReference{tag->attribute("src").value_or(""),
                                           hf::pixels(tag->attribute("width").value_or("")),
                                           hf::pixels(tag->attribute("height").value_or("")),
                                           tag->attribute("alt").value_or("")});
        } else if (tag->name == "td" || tag->name == "th") {
          if (!tag->closing) built.cell();
        } else if (hf::block_element(tag->name)) {
          built.end_line();
          if (tag->name == "pre") preformatted = std::max(0, preformatted + (tag->closing ? -1 : 1));
        }
        continue;
      }
    }
    if (c == '&') {
      if (const auto entity = hf::entity_at(html, at)) {
        std::string character;
        hf::append_utf8(character, entity->first);
        built.text(character);
        at += entity->second;
        continue;
      }
    }
    if (preformatted > 0 && (c == '\n' || c == '\r')) {
      if (c == '\r' && at + 1 < html.size() && html[at + 1] == '\n') ++at;
      built.raw_line_break();
    } else if (preformatted == 0 && hf::is_space(c)) {
      built.space();
    } else {
      built.character(c);
    }
    ++at;
  }
  return HtmlFragment{built.finish()};
}

}  // namespace quillmere
