// Where a library lives: the place texts of local and server notebooks, the local folder and local paths
// of a mounted share, section changes only for a notebook, and paths made relative to a mount point. (The
// offline switch and a section change over a notebook on disk are tried with the opened sections.)
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/library/library.hpp"
#include "quillmere/library/library_place.hpp"
#include "quillmere/library/open_section.hpp"
#include "quillmere/library/tests/library_fixture.hpp"

namespace quillmere {
namespace {

namespace lt = library_testing;
using Place = std::vector<std::string>;

std::shared_ptr<const ServerLogin> login_at(std::string host, std::string share, std::string path) {
  return std::make_shared<const ServerLogin>(ServerLogin{SmbLocation{std::move(host), std::move(share), "", std::move(path), std::nullopt}, "", "", ""});
}

TEST(LibraryPlace, SegmentsOfPathTexts) {
  using Views = std::vector<std::string_view>;
  EXPECT_EQ(path_segments("/home//me/Notes/"), (Views{"home", "me", "Notes"}));
  EXPECT_EQ(path_segments("notes/Plans.one"), (Views{"notes", "Plans.one"}));
  EXPECT_EQ(path_segments(""), Views{});
  EXPECT_EQ(path_segments("///"), Views{});
}

TEST(LibraryPlace, PlaceTexts) {
  struct Case {
    const char* path;
    const char* home;
    Place place;
  };
  const Case cases[] = {
      {"/home/ann/Documents/Work", "/home/ann", {"This Computer", "Documents"}},
      {"/home/ann/Work", "/home/ann", {"This Computer"}},
      {"/home/ann", "/home/ann", {}},
      {"/home/ann/", "/home/ann/", {}},
      {"/home/ann//Documents/Work/", "/home/ann", {"This Computer", "Documents"}},
      {"/home/annex/Work", "/home/ann", {"This Computer", "home", "annex"}},
      {"/Volumes/Disk/Notes", "/home/ann", {"Disk"}},
      {"/Volumes/Disk", "/home/ann", {}},
      {"/srv/notes/Work", "/home/ann", {"This Computer", "srv", "notes"}},
      {"/home/ann/Documents/Work", nullptr, {"This Computer", "home", "ann", "Documents"}},
      {"/home/ann/Documents/Work", "", {"This Computer", "home", "ann", "Documents"}},
      {"/home/ann/./Work/../Notes", "/home/ann", {"This Computer", ".", "Work", ".."}},
      {"Notes/Work", "/home/ann", {"This Computer", "Notes"}},
      {"/srv/\xFF" "bad/Work", "/home/ann", {"This Computer", "srv", "\xEF\xBF\xBD" "bad"}},
      {"smb://My%20NAS._smb._tcp.local./docs/Notebooks/Work", "/home/ann", {"My NAS", "docs", "Notebooks"}},
      {"smb://nas.local:445/docs", "/home/ann", {"nas"}},
      {"smb://files/docs/Team/Notes", "/home/ann", {"files", "docs", "Team"}},
      {"smb://files", "/home/ann", {"files"}},
      // Only the scheme in lower case makes a server location.
      {"SMB://nas/docs/Work", "/home/ann", {"This Computer", "SMB:", "nas", "docs"}},
      {"smb://", "/home/ann", {"This Computer"}},
  };
  for (const Case& c : cases) EXPECT_EQ(place_of_path(c.path, nullptr, c.home), c.place) << c.path;
}

TEST(LibraryPlace, ServerDisplayNames) {
  struct Case {
    const char* host;
    const char* name;
  };
  const Case cases[] = {
      {"My%20NAS._smb._tcp.local.", "My NAS"},
      {"My%20NAS._smb._tcp.local...", "My NAS"},
      {"NAS._SMB._TCP.LOCAL", "NAS"},
      {"._smb._tcp.local", "._smb._tcp"},  // no instance name before the ending
      {"nas.local:445", "nas"},
      {"nas.local.local.", "nas"},
      {"nas.local.", "nas"},
      {"files.example:99999", "files.example:99999"},  // not a port: the whole text is the host
      {"[fd00::1]:445", "[fd00::1]"},
      {"files", "files"},
  };
  for (const Case& c : cases) EXPECT_EQ(server_display_name(c.host), c.name) << c.host;
}

TEST(LibraryPlace, ASignInsLocationComesBeforeThePath) {
  // A mounted share: the library's path is the local folder, its sign-in names the share.
  Library mounted = new_library("/mnt/docs/Team/Notes", "Notes", "/tmp/cache");
  mounted.server = login_at("files.local", "docs", "Team/Notes");
  EXPECT_EQ(library_place(mounted), (Place{"files", "docs", "Team"}));
  const Library over_share = new_library("smb://nas/docs/Team/Notes", "Notes", "/tmp/cache");
  EXPECT_EQ(library_place(over_share), (Place{"nas", "docs", "Team"}));
}

TEST(LibraryPlace, LocalFolder) {
  struct Case {
    const char* path;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"/home/ann/Notes", "/home/ann/Notes"},
      {"smb://files/docs/Notes", std::nullopt},
      {"smb://", "smb://"},  // does not parse: kept as a local path
      {"SMB://files/docs/Notes", "SMB://files/docs/Notes"},
      {"\\\\files\\docs\\Notes", "\\\\files\\docs\\Notes"},  // not a server location here: a folder's name
  };
  for (const Case& c : cases) EXPECT_EQ(library_local_folder(new_library(c.path, "n", "/tmp/c")), c.folder) << c.path;
}

TEST(LibraryPlace, LocalPaths) {
  Library mounted = new_library("/mnt/docs/Team/Notes", "Notes", "/tmp/cache");
  mounted.server = login_at("files", "docs", "Team/Notes");
  Library over_share = new_library("smb://files/docs/Team/Notes", "Notes", "/tmp/cache");
  over_share.server = login_at("files", "docs", "Team/Notes");
  const Library local = new_library("/home/ann/Notes", "Notes", "/tmp/cache");
  struct Case {
    const char* name;
    const Library* library;
    const char* path;
    std::optional<std::string> local;
  };
  const Case cases[] = {
      {"absolute", &local, "/home/ann/Notes/Plans.one", "/home/ann/Notes/Plans.one"},
      {"relative, no sign-in", &local, "Plans.one", std::nullopt},
      {"inside the share's folder", &mounted, "Team/Notes/Plans.one", "/mnt/docs/Team/Notes/Plans.one"},
      {"the share's folder itself", &mounted, "Team/Notes", "/mnt/docs/Team/Notes"},
      {"a folder beside it", &mounted, "Team/NotesOld/Plans.one", std::nullopt},
      {"elsewhere in the share", &mounted, "Other/Plans.one", std::nullopt},
      {"a library over the share itself", &over_share, "Team/Notes/Plans.one", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(library_local_path(*c.library, c.path), c.local) << c.name;
}

TEST(LibraryPlace, OnlyANotebookTakesASectionChange) {
  int calls = 0;
  const SectionChange change = [&](notebook::Notebook&, std::string_view) -> notebook::NotebookResult<UnlockedSection> {
    ++calls;
    return UnlockedSection{};
  };
  Library single = library_for_path("/tmp/Loose/Ideas.one", "/tmp/cache");
  EXPECT_EQ(change_library_section(single, "/tmp/Loose/Ideas.one", change), std::nullopt);
  Library gone = new_library("smb://files/notes", "notes", "/tmp/cache");
  gone.content = library_content::Unavailable{"Signing in was canceled"};
  EXPECT_EQ(change_library_section(gone, "A.one", change), std::nullopt);
  EXPECT_EQ(calls, 0);
}

TEST(LibraryPlace, RealPathsBelowAMountPoint) {
  lt::TempFolder folder;
  const std::filesystem::path base = std::filesystem::canonical(folder.path());
  std::filesystem::create_directories(base / "mnt/share/Team/Notes");
  std::filesystem::create_symlink(base / "mnt/share/Team", base / "link");
  const std::string mount = (base / "mnt/share").string();
  struct Case {
    const char* name;
    std::string path;
    std::string mount_point;
    std::optional<std::string> rest;
  };
  const Case cases[] = {
      {"inside", (base / "mnt/share/Team/Notes").string(), mount, "Team/Notes"},
      {"the mount point itself", mount, mount, ""},
      {"a mount point written with a final slash", (base / "mnt/share/Team").string(), mount + "/", "Team"},
      {"through a link", (base / "link/Notes").string(), mount, "Team/Notes"},
      {"missing: compared as given", (base / "mnt/share/Gone/../Team").string(), mount, "Gone/../Team"},
      {"beside the mount point", (base / "mnt/shared").string(), mount, std::nullopt},
      {"elsewhere", base.string(), mount, std::nullopt},
      {"the root", (base / "mnt/share/Team").string(), "/", (base / "mnt/share/Team").relative_path().string()},
  };
  for (const Case& c : cases) EXPECT_EQ(real_path(c.path, c.mount_point), c.rest) << c.name;
}

}  // namespace
}  // namespace quillmere
