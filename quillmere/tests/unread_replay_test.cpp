// Unread pages in the running program: a notebook of two sections written by the notebook library and a
// read.json that marks two pages of "Plans" and the page of "Archive" unread, opened as `quillmere
// FOLDER`. The list draws the unread titles in bold, and the tab strip the tabs of the sections holding
// them; a replay script shows each unread page of "Plans" and then leaves the section for "Archive".
// Once the program has ended, read.json holds "Plans" with nothing unread and "Archive" with its page
// still unread: it was shown, never left.
//
// The places are the window's at 1180 × 760: the list's rows, 29 points each, start at y 80 on the
// right of the page; the second tab's middle is at (120, 62).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "notebook/notebook.hpp"
#include "onestore/onestore.hpp"
#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace unread_replay_test {

using namespace quillmere::testing;
using Json = nlohmann::json;

std::vector<std::uint8_t> bytes_of(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string hex_of(const onestore::Guid& guid) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : guid.bytes) text += {kDigits[byte >> 4], kDigits[byte & 15]};
  return text;
}

std::uint32_t time32_now() {
  const auto unix = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(unix.count() - 315532800);
}

class UnreadReplay : public WindowProgram {
 protected:
  // "Plans" with "Spring garden", "Seed list" and "Tools"; "Archive" with "Old notes".
  std::string notebook_folder() { return three_plans_notebook(path("Household"), path("listing")); }

  // A section file's page identities by title, as the store library reads them.
  static std::map<std::string, std::string> pages_of(const std::string& file) {
    std::map<std::string, std::string> pages;
    auto section = onestore::open_section_image(std::make_shared<onestore::ClearArena>(), bytes_of(file));
    EXPECT_TRUE(section.has_value());
    if (!section) return pages;
    auto listed = onestore::list_pages(*section);
    EXPECT_TRUE(listed.has_value());
    if (!listed) return pages;
    for (const onestore::PageListEntry& page : *listed) pages[page.title] = onestore::ex_guid_text(page.page);
    return pages;
  }

  // The sections' keys by path, as the notebook library lists them.
  std::map<std::string, std::string> section_keys(const std::string& folder) {
    std::map<std::string, std::string> keys;
    auto listed = notebook::list_notebook_folder(folder, path("keys"));
    EXPECT_TRUE(listed.has_value());
    if (!listed) return keys;
    for (const auto& section : listed->tree.sections) keys[section.path] = hex_of(section.identity);
    return keys;
  }
};

TEST_F(UnreadReplay, UnreadPagesShownAndLeftAreReadInTheFile) {
  const std::string folder = notebook_folder();
  const std::map<std::string, std::string> keys = section_keys(folder);
  ASSERT_TRUE(keys.contains("Plans.one") && keys.contains("Archive.one"));
  const auto plans = pages_of(folder + "/Plans.one"), archive = pages_of(folder + "/Archive.one");
  ASSERT_TRUE(plans.contains("Seed list") && plans.contains("Tools") && archive.contains("Old notes"));
  const std::uint32_t seen = time32_now() - 60;
  Json sections = Json::object();
  sections[keys.at("Plans.one")] = Json{{"read", seen}, {"unread", Json::array({plans.at("Seed list"), plans.at("Tools")})}};
  sections[keys.at("Archive.one")] = Json{{"read", seen}, {"unread", Json::array({archive.at("Old notes")})}};
  const std::string cache = path("cache") + "/quillmere";
  fs::create_directories(cache);
  std::ofstream(cache + "/read.json", std::ios::binary)
      << Json{{"notebooks", {{folder, {{"hidden", false}, {"sections", sections}}}}}}.dump();

  const std::string click = "press\nrelease\nwait 800\n";
  const std::string script = make_file(
      "unread.txt", "resize 1180 760\nwait 1500\nsnapshot " + path("unread.png") + "\n" +
                        // "Seed list", then "Tools", then the "Archive" tab.
                        "move 1050 123\n" + click + "move 1050 152\n" + click + "move 120 62\n" + click +
                        "wait 700\nsnapshot " + path("left.png") + "\nwait 200\nquit\n");
  const Outcome outcome = run({folder}, on_screen({{"QUILLMERE_REPLAY", script}, {"XDG_CACHE_HOME", path("cache")},
                                                   {"XDG_CONFIG_HOME", path("config")}}),
                              std::chrono::seconds(120));
  ASSERT_EQ(outcome.status, 0) << outcome.err;

  const Json read = Json::parse(slurp(cache + "/read.json"), nullptr, false);
  ASSERT_FALSE(read.is_discarded()) << slurp(cache + "/read.json");
  ASSERT_TRUE(read["notebooks"].contains(folder)) << read.dump();
  const Json& kept = read["notebooks"][folder]["sections"];
  EXPECT_EQ(kept[keys.at("Plans.one")]["unread"], Json::array()) << read.dump();
  EXPECT_GE(kept[keys.at("Plans.one")]["read"].get<std::uint32_t>(), seen + 60) << "left, so seen up to then";
  EXPECT_EQ(kept[keys.at("Archive.one")]["unread"], Json::array({archive.at("Old notes")})) << read.dump();
  EXPECT_FALSE(fs::exists(cache + "/read.partial"));
  // The list with "Seed list" and "Tools" in bold under both tabs in bold, then "Archive" with "Old notes"
  // in bold, its tab still bold and that of "Plans", read now, no longer.
  EXPECT_TRUE(draw::testing::matches_reference("unread-page-list", png(path("unread.png")), kAllowed, "../app"));
  EXPECT_TRUE(draw::testing::matches_reference("unread-page-list-left", png(path("left.png")), kAllowed, "../app"));
}

}  // namespace unread_replay_test
}  // namespace
