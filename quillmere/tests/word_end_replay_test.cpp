// What the end of a typed word does in the running program: a replay script clicks into the body of a
// fresh notebook's page and types as a user does, one key at a time; the section file, read with the
// store once the program has ended, holds the result. A space after linear math typed into an equation
// builds the equation up; a space or a Tab after a web address makes it a link (the Tab then turns the
// paragraph into a table, the linked address in its first cell).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "quillmere/tests/window_fixture.hpp"

namespace {
namespace word_end_replay_test {

using namespace quillmere::testing;
using Lines = std::vector<std::string>;

const std::string kObjectStart = "\xEF\xB7\x90";  // U+FDD0 opens a built-up math object

class WordEndReplay : public WindowProgram {
 protected:
  // The program run on a fresh notebook: a click into the page's body, then `keys`; the page's body as
  // the file holds it once `done` holds for it (polled for up to 20 s after the program ended).
  Lines typed(const std::string& name, const std::string& keys, const std::function<bool(const Lines&)>& done) {
    const std::string folder = two_section_notebook(path(name), path(name + "-listing"), "Archive", "Old notes");
    const auto env = on_screen({{"QUILLMERE_REPLAY", make_file(name + ".txt", kClickIntoBody + keys + "wait 2000\nquit\n")},
                                {"XDG_CACHE_HOME", path(name + "-cache")},
                                {"XDG_CONFIG_HOME", path(name + "-config")}});
    const Outcome outcome = run({folder}, env, std::chrono::seconds(90));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    Lines body;
    for (int i = 0; i < 200; ++i) {
      body = stored_body(folder);
      if (done(body)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return body;
  }
};

// One key a line: each character of `text` typed on its own, a space with the space bar.
std::string letters(std::string_view text) {
  std::string lines;
  for (const char c : text) lines += c == ' ' ? std::string("key Space\n") : "type " + std::string(1, c) + "\n";
  return lines;
}

bool any_line(const Lines& body, std::string_view piece) {
  return std::ranges::any_of(body, [&](const std::string& line) { return line.find(piece) != std::string::npos; });
}

TEST_F(WordEndReplay, ASpaceAfterLinearMathBuildsTheEquationUp) {
  const std::string keys = "modifiers alt\nkey =\nmodifiers\n" + letters("a/b") + "key Space\n";
  const Lines body = typed("equation", keys, [](const Lines& lines) { return any_line(lines, kObjectStart); });
  EXPECT_TRUE(any_line(body, kObjectStart)) << "no built-up object in:\n" << ::testing::PrintToString(body);
  EXPECT_FALSE(any_line(body, "a/b")) << "the linear text stays:\n" << ::testing::PrintToString(body);
}

TEST_F(WordEndReplay, ASpaceOrATabAfterAnAddressLinksIt) {
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {{"space", "key Space\n"}, {"tab", "key Tab\n"}};
  const std::string field = "HYPERLINK \"www.a.example\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines body = typed(c.name, letters("see www.a.example") + c.key,
                             [&](const Lines& lines) { return any_line(lines, field); });
    EXPECT_TRUE(any_line(body, field)) << ::testing::PrintToString(body);
  }
}

}  // namespace word_end_replay_test
}  // namespace
