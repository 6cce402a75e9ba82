#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>

#include "quillmere/desktop/printing.hpp"

namespace quillmere {
namespace {

TEST(Printing, PaperFollowsTheLocalesTerritory) {
  struct Case {
    const char* locale;
    PaperSize paper;
  };
  const Case cases[] = {
      {"en_US.UTF-8", kLetterPaper}, {"en_CA.UTF-8", kLetterPaper}, {"es_MX", kLetterPaper},
      {"fr_CA.utf8@euro", kLetterPaper}, {"fil_PH.UTF-8", kLetterPaper}, {"es_CL", kLetterPaper},
      {"es_HN.UTF-8", kLetterPaper}, {"en_BZ", kLetterPaper},       {"es_MX@mod", kLetterPaper},
      {"en_GB.UTF-8", kA4Paper},   {"de_DE@euro", kA4Paper},       {"pt_BR.UTF-8", kA4Paper},
      // No territory: the United States'.
      {"C", kLetterPaper},         {"POSIX", kLetterPaper},        {"en", kLetterPaper},
      {"", kLetterPaper},          {"C.UTF-8", kLetterPaper},      {"en.UTF-8_GB", kLetterPaper},
      // Not two letters, or not in capitals.
      {"en_USA", kA4Paper},        {"en_", kA4Paper},              {"en_us.UTF-8", kA4Paper},
  };
  for (const Case& c : cases) EXPECT_EQ(paper_size_for_locale(c.locale), c.paper) << c.locale;
  EXPECT_EQ(locale_territory("de_DE@euro"), "DE");
  EXPECT_EQ(locale_territory("en_US.UTF-8"), "US");
  EXPECT_EQ(locale_territory("ca_ES_valencia"), "ES");
  EXPECT_EQ(locale_territory("C.UTF-8"), std::nullopt);
}

// LC_ALL over LC_PAPER over LANG; an empty one counts as unset.
TEST(Printing, TheDefaultPaperReadsTheFirstLocaleVariableSet) {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  const auto set = [](const char* all, const char* paper, const char* lang) {
    ::setenv("LC_ALL", all, 1);
    ::setenv("LC_PAPER", paper, 1);
    ::setenv("LANG", lang, 1);
  };
  set("", "", "en_US.UTF-8");
  EXPECT_EQ(default_paper_size(), kLetterPaper);
  set("", "de_DE.UTF-8", "en_US.UTF-8");
  EXPECT_EQ(default_paper_size(), kA4Paper);
  set("en_CA.UTF-8", "de_DE.UTF-8", "");
  EXPECT_EQ(default_paper_size(), kLetterPaper);
  set("C", "de_DE.UTF-8", "");
  EXPECT_EQ(default_paper_size(), kLetterPaper);
  set("", "", "");
  EXPECT_EQ(default_paper_size(), kLetterPaper);
  for (const auto& [name, value] : saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

TEST(Printing, TitlesBecomeFileNames) {
  struct Case {
    std::string title;
    std::string name;
  };
  const Case cases[] = {
      {"Trip plans", "Trip plans"},
      {"Q3: budget / forecast?", "Q3- budget - forecast-"},
      {R"(a\b*c"d<e>f|g)", "a-b-c-d-e-f-g"},
      {"  .hidden.  ", "hidden"},
      {"Notes\tand\nmore", "Notes and more"},
      {std::string("bell\x07") + "x\x7F", "bell x"},
      {"one\u0085two\u009Fthree\u00A0four", "one two three\u00A0four"},
      {"   ", ""},
      {"...", ""},
      {"", ""},
      {"Caf\u00e9 \u2019menu\u2019", "Caf\u00e9 \u2019menu\u2019"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name_for_title(c.title), c.name) << c.title;
}

// A long title is cut at 200 bytes, never inside a character.
TEST(Printing, ALongTitleIsCutOnACharacterBoundary) {
  const std::string title = std::string(199, 'a') + "\u00e9\u00e9";
  const std::string name = file_name_for_title(title);
  EXPECT_EQ(name, std::string(199, 'a'));
  EXPECT_EQ(file_name_for_title(std::string(300, 'b')).size(), 200u);
}

TEST(Printing, APathWithoutAnExtensionGetsTheDefaultOne) {
  struct Case {
    const char* chosen;
    const char* path;
  };
  const Case cases[] = {
      {"/home/ann/Trip", "/home/ann/Trip.pdf"},
      {"/home/ann/Trip.pdf", "/home/ann/Trip.pdf"},
      {"/home/ann/Trip.one", "/home/ann/Trip.one"},  // any extension is kept
      {"/home/ann.d/Trip", "/home/ann.d/Trip.pdf"},  // a dot in a folder is no extension
      {"/home/ann/.notes", "/home/ann/.notes.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_default_extension(c.chosen, "pdf").string(), c.path) << c.chosen;
}

}  // namespace
}  // namespace quillmere
