#include "draw/render/icon/icon_document.hpp"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace draw::icon {

const std::string* IconElement::attribute(std::string_view attribute_name) const {
  for (const auto& [key, value] : attributes) {
    if (key == attribute_name) return &value;
  }
  return nullptr;
}

void icon_data_broken(std::string_view what) {
  std::fprintf(stderr, "draw: icon data invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

namespace {

struct Reader {
  IconDocument document;
  std::size_t depth = 0;
};

void on_start(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* reader = static_cast<Reader*>(user);
  IconElement element{name, {}, reader->depth};
  for (const XML_Char** at = attributes; *at != nullptr; at += 2) element.attributes.emplace_back(at[0], at[1]);
  reader->document.elements.push_back(std::move(element));
  ++reader->depth;
}

void on_end(void* user, const XML_Char*) { --static_cast<Reader*>(user)->depth; }

struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

IconDocument parse_icon_document(std::string_view text) {
  std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
  if (!parser) icon_data_broken("the XML reader could not be made");
  Reader reader;
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
    icon_data_broken(std::string("Bundled icon SVG must be valid: ") +
                     XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser.get())));
  }
  const std::string* view_box = reader.document.elements.front().attribute("viewBox");
  if (view_box == nullptr || *view_box != "0 0 16 16") {
    icon_data_broken("icon viewBox: \"" + (view_box != nullptr ? *view_box : std::string("(none)")) +
                     "\" == \"0 0 16 16\"");
  }
  return std::move(reader.document);
}

}  // namespace draw::icon
