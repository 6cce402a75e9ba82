// Runs the built program over tables of inputs that end it before a window opens (section files that
// are not regular files or not stores, command lines) and checks its exit status and everything it
// writes. Made
// inputs live in a fresh directory under /tmp, which is also the program's working directory, so the test
// runs from anywhere.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "onestore/onestore.hpp"
#include "quillmere/tests/program_fixture.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quillmere::testing::slurp;

constexpr std::uint64_t kHugeLength = std::uint64_t{4} << 30;
// Reading a huge file whole makes it resident; its header alone stays far below this much more than the
// program takes when it fails at once (its libraries and the sanitizers' own memory).
constexpr long kHeaderOnlyRssKib = 256 * 1024;

// An expected output: the whole text, or how it starts.
struct Text {
  std::string text;
  bool prefix = false;
};
Text exactly(std::string text) { return {std::move(text), false}; }
Text starts_with(std::string text) { return {std::move(text), true}; }

struct Case {
  std::string name;
  std::vector<std::string> args;
  int status = 0;
  Text out;
  Text err;
  long max_rss_kib = 0;  // 0: not checked
};

void expect_text(const char* stream, const std::string& actual, const Text& expected) {
  if (expected.prefix) {
    EXPECT_TRUE(actual.starts_with(expected.text)) << stream << " is \"" << actual << "\", expected to start with \""
                                                   << expected.text << "\"";
  } else {
    EXPECT_EQ(actual, expected.text) << stream;
  }
}

class QuillmereProgram : public quillmere::testing::Program {
 protected:
  // A file of `length` bytes that begins with `head` and is a hole after it.
  std::string make_sparse(const std::string& name, const std::string& head, std::uint64_t length) {
    std::string p = make_file(name, head);
    EXPECT_EQ(::truncate(p.c_str(), static_cast<off_t>(length)), 0) << std::strerror(errno);
    return p;
  }

  std::string make_socket(const std::string& name) {
    std::string p = path(name);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
    return p;
  }

  // Every case without a display: each ends before a window would open.
  void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      quillmere::testing::Outcome outcome = run(c.args, {}, std::chrono::seconds(8));
      EXPECT_EQ(outcome.status, c.status) << "stderr: " << outcome.err;
      expect_text("stdout", outcome.out, c.out);
      expect_text("stderr", outcome.err, c.err);
      if (c.max_rss_kib != 0) {
        EXPECT_LT(outcome.max_rss_kib, c.max_rss_kib) << "KiB resident";
      }
    }
  }

};

std::string sample(const std::string& name) { return slurp(std::string(QUILLMERE_TESTDATA) + "/" + name); }

// `image` with the header's expected file length set to `length`.
std::string with_expected_length(std::string image, std::uint64_t length) {
  onestore::put_le(reinterpret_cast<std::uint8_t*>(image.data()) + onestore::header_offset::cbExpectedFileLength,
                   length, 8);
  return image;
}

std::string couldnt_read(const std::string& path, const std::string& reason) {
  return "Error: Couldn't read " + path + ": " + reason + "\n";
}

// A page is read from its section file before anything else starts, so a file that is not a readable
// store ends the program with a line naming it, whatever it is.
TEST_F(QuillmereProgram, RefusesWhatIsNotAReadableStore) {
  const std::string store = sample("sample-section.one");
  ASSERT_GT(store.size(), 2048u);
  const std::string text(2000, 'x');

  const std::string dir = path("a-directory");
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string fifo = path("a-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string socket = make_socket("a-socket");
  const std::string empty = make_file("empty.one", "");
  const std::string one_byte = make_file("one-byte.one", "\xE4");
  const std::string short_text = make_file("short.one", "not a store\n");
  const std::string long_text = make_file("long.one", text);
  const std::string sparse_zeros = make_sparse("zeros.one", "", kHugeLength);
  const std::string truncated = make_file("truncated.one", store.substr(0, 2048));
  const std::string extended = make_file("extended.one", sample("sample-notebook-section.one") + '\0');
  const std::string cut_short = make_file("cut-short.one", with_expected_length(store.substr(0, 2048), 2048));
  const std::string missing = path("missing.one");

  const long baseline_kib = run({"--cache"}).max_rss_kib;
  std::vector<Case> cases = {
      {"directory", {"--page", dir, "Title"}, 1, exactly(""), exactly(couldnt_read(dir, "Is a directory"))},
      {"FIFO without a writer", {"--page", fifo, "Title"}, 1, exactly(""), exactly(couldnt_read(fifo, "Not a regular file"))},
      {"socket", {"--page", socket, "Title"}, 1, exactly(""), exactly(couldnt_read(socket, "Not a regular file"))},
      {"endless device", {"--page", "/dev/zero", "Title"}, 1, exactly(""), exactly(couldnt_read("/dev/zero", "Not a regular file"))},
      {"missing path", {"--page", missing, "Title"}, 1, exactly(""), exactly(couldnt_read(missing, "No such file or directory"))},
      {"empty file", {"--page", empty, "Title"}, 1, exactly(""), exactly("Error: " + empty + ": Truncated structure at byte 0\n")},
      {"one byte", {"--page", one_byte, "Title"}, 1, exactly(""), exactly("Error: " + one_byte + ": Truncated structure at byte 0\n")},
      {"short text", {"--page", short_text, "Title"}, 1, exactly(""),
       exactly("Error: " + short_text + ": Truncated structure at byte 0\n")},
      {"text longer than a header", {"--page", long_text, "Title"}, 1, exactly(""),
       exactly("Error: " + long_text + ": Unrecognized revision-store file type at byte 0\n")},
      {"4 GiB sparse file of zeros", {"--page", sparse_zeros, "Title"}, 1, exactly(""),
       exactly("Error: " + sparse_zeros + ": Unrecognized revision-store file type at byte 0\n"), baseline_kib + kHeaderOnlyRssKib},
      {"store cut short", {"--page", truncated, "Title"}, 1, exactly(""), starts_with("Error: " + truncated + ": ")},
      // The header's expected length is not checked against the file's, as in the store itself: the store
      // reads, and the page is what is missing.
      {"store with a byte after its end", {"--page", extended, "Title"}, 1, exactly(""),
       exactly("Error: \"No active page has the requested title\"\n")},
      {"store cut short with a header that agrees", {"--page", cut_short, "Title"}, 1, exactly(""),
       starts_with("Error: " + cut_short + ": ")},
  };
  // Root reads a file whatever its permissions.
  if (::geteuid() != 0) {
    const std::string unreadable = make_file("unreadable.one", store);
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    cases.push_back({"no read permission", {"--page", unreadable, "Title"}, 1, exactly(""),
                     exactly(couldnt_read(unreadable, "Permission denied"))});
  }
  check(cases);
}

TEST_F(QuillmereProgram, CommandLine) {
  const std::string notes = make_file("notes.txt", "a line\n");
  const std::string section = path("sample.one");
  std::ofstream(section, std::ios::binary) << sample("sample-notebook-section.one");
  std::vector<Case> cases = {
      {"a directory missing after --cache", {"--cache"}, 1, exactly(""),
       exactly("Error: \"Provide a directory after --cache.\"\n")},
      {"too many plain arguments", {notes, "300", "extra"}, 1, exactly(""), starts_with("Error: \"Usage: quillmere ")},
      {"a notebook and a text file", {"--notebook", dir_, notes}, 1, exactly(""),
       exactly("Error: \"Use one of --notebook, --page or --section, without a text file or width.\"\n")},
      {"two pages", {"--page", section, "Page 1: launch report data", "--page", section, "Page 2: status risks plan"}, 1,
       exactly(""), exactly("Error: \"Only one page can be opened.\"\n")},
      {"a width that is no number", {notes, "wide"}, 1, exactly(""), starts_with("Error: ")},
      {"no display at all", {"--page", section, "Page 1: launch report data"}, 1, exactly(""),
       exactly("Error: neither WAYLAND_DISPLAY nor WAYLAND_SOCKET nor DISPLAY is set.\n")},
      {"an update hand-over without a process id", {"--finish-update", "one", "a", "b"}, 1, exactly(""),
       exactly("Error: Usage: quillmere --finish-update PID STAGED INSTALL [ARGUMENT]...\n")},
  };
  check(cases);
}

// The hand-off verifies the stage against this program's own release key before it swaps anything: a
// stage whose description that key did not sign is discarded, and the old program is started again.
TEST_F(QuillmereProgram, HandOffRefusesAStageThisProgramsKeyDidNotSign) {
  const std::string old_program = "#!/bin/sh\nprintf '%s\\n' old \"$@\" > \"$(dirname \"$0\")/started\"\n";
  const std::string install = make_file("notes-app", old_program);
  fs::permissions(install, fs::perms(0755));
  fs::create_directories(path(".notes-app.update"));
  const std::string staged = make_file(".notes-app.update/quillmere", "#!/bin/sh\necho new\n");
  make_file(".notes-app.update/version", "2026-10-02-r1");
  make_file(".notes-app.update/build.json",
            R"({"version":"2026-10-02-r1","archives":{},"changes":[]})");
  make_file(".notes-app.update/build.json.sig", std::string(128, '0'));
  pid_t ended = 0;
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  ASSERT_EQ(posix_spawn(&ended, program, nullptr, nullptr, argv, environ), 0);
  ::waitpid(ended, nullptr, 0);

  quillmere::testing::Outcome outcome =
      run({"--finish-update", std::to_string(ended), staged, install, "--page"}, {}, std::chrono::seconds(8));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "Rejecting the update: the staged copy in " + path(".notes-app.update") +
                             ": The signature doesn\u2019t match the release key\n"
                             "Error: The update didn\u2019t match Quillmere\u2019s release signature, so it "
                             "wasn\u2019t installed.\n");
  EXPECT_FALSE(fs::exists(path(".notes-app.update")));
  EXPECT_EQ(slurp(install), old_program);
  for (int i = 0; i < 100 && !fs::exists(path("started")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(path("started")), "old\n--page\n");
}

// The limit of a run of the program under test: one that spins past its processor time and one that sleeps
// (a deadlock) are killed and fail; one that runs longer on the wall clock than its limit while it keeps
// working, as on a loaded machine, finishes.
TEST_F(QuillmereProgram, ALimitCatchesAHangNotASlowMachine) {
  struct Limited {
    std::string name;
    std::string script;
    bool fails;
  };
  const Limited cases[] = {
      {"spins", "while :; do :; done", true},
      {"sleeps", "exec sleep 60", true},
      {"works slowly", "for i in 1 2 3 4 5 6; do sleep 0.5; done", false},
  };
  for (const Limited& c : cases) {
    SCOPED_TRACE(c.name);
    quillmere::testing::Running running = start_command({"sh", "-c", c.script});
    running.own_clock = true;
    quillmere::testing::Outcome outcome;
    if (c.fails) {
      EXPECT_NONFATAL_FAILURE(outcome = finish(running, std::chrono::seconds(2)), "did not finish in time");
      EXPECT_EQ(outcome.status, 128 + SIGKILL);
    } else {
      outcome = finish(running, std::chrono::seconds(2));
      EXPECT_EQ(outcome.status, 0);
    }
  }
}

}  // namespace
