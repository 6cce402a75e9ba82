#include "onestore/page/link/link.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace onestore {
namespace {
namespace link_test {

const ExGuid kSection{guid_constant("{00112233-4455-6677-8899-AABBCCDDEEFF}"), 7};
const ExGuid kPage{guid_constant("{10000000-2000-3000-4000-500000000000}"), 9};
const ExGuid kObject{guid_constant("{ABCDEF01-2345-6789-ABCD-EF0123456789}"), 5};
constexpr const char* kS = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
constexpr const char* kP = "{10000000-2000-3000-4000-500000000000}";
constexpr const char* kO = "{ABCDEF01-2345-6789-ABCD-EF0123456789}";

ExGuid numbered(ExGuid id, std::uint32_t n) {
  id.n = n;
  return id;
}

TEST(PageLinks, WrittenAndReadBack) {
  struct Case {
    LinkTarget target;
    std::string base;
    std::string text;
    PageLink read;
  };
  const std::vector<Case> cases{
      {link_target::Section{}, "C:\\Notes", std::string("onenote:#section-id=") + kS + "&end&base-path=C:\\Notes",
       PageLink{numbered(kSection, 0), std::nullopt, std::nullopt}},
      {link_target::Page{kPage, "a \xC3\xA9-._~Z"}, "x",
       std::string("onenote:#a%20%C3%A9-._~Z&section-id=") + kS + "&page-id=" + kP + "&end&base-path=x",
       PageLink{numbered(kSection, 0), numbered(kPage, 0), std::nullopt}},
      {link_target::Page{kPage, ""}, "", std::string("onenote:#&section-id=") + kS + "&page-id=" + kP + "&end&base-path=",
       PageLink{numbered(kSection, 0), numbered(kPage, 0), std::nullopt}},
      {link_target::Object{kObject, kPage, "T&"}, "y",
       std::string("onenote:#T%26&section-id=") + kS + "&page-id=" + kP + "&object-id=" + kO + "&5&base-path=y",
       PageLink{numbered(kSection, 0), numbered(kPage, 0), kObject}},
      // A base path holding what looks like further parts leaves the link what it was.
      {link_target::Section{}, std::string("//srv/a&page-id=") + kP + "&end", "",
       PageLink{numbered(kSection, 0), std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    const std::string text = page_link(kSection, c.base, c.target);
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(parse_page_link(text), c.read) << text;
  }
}

TEST(PageLinks, UnreadableLinks) {
  const std::string s = std::string("section-id=") + kS;
  // The scheme in capitals is another scheme.
  std::string capitals = "onenote:#";
  for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::string> cases{
      capitals + s,
      "onenote:" + s,
      "onenote:#page-id=" + std::string(kP),
      "onenote:#" + s + "&page-id={nonsense}",
      "onenote:#" + s + "&page-id=" + kP + "&object-id=" + kO,
      "onenote:#" + s + "&page-id=" + kP + "&object-id=" + kO + "&end",
      "onenote:#" + s + "&object-id=" + kO + "&4294967296",
      "onenote:#section-id=&end",
  };
  for (const std::string& text : cases) EXPECT_FALSE(parse_page_link(text)) << text;
  // Another program's link: text before the "#" plays no part, and a "+" number reads.
  auto read = parse_page_link("onenote:///x.one#ignored&" + s + "&object-id=" + kO + "&+12&base-path=b");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->object, numbered(kObject, 12));
}

}  // namespace link_test
}  // namespace
}  // namespace onestore
