// Where a folder lies: the SMB mount of a mount table that holds it, and local file systems told apart.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "quillmere/desktop/file_systems.hpp"

namespace quillmere {
namespace {

constexpr std::string_view kTable =
    "proc /proc proc rw,nosuid 0 0\n"
    "/dev/sda1 / ext4 rw,relatime 0 0\n"
    "//files/notes /mnt/notes cifs rw,username=ann,domain=WORK 0 0\n"
    "//files/My\\040Share /mnt/My\\040Share smb3 rw 0 0\n"
    "tmpfs /mnt/notes/scratch tmpfs rw 0 0\n"
    "//old/first /mnt/twice cifs rw,username=old 0 0\n"
    "//new/second /mnt/twice cifs rw,username=new 0 0\n"
    "server:/export /mnt/nfs nfs4 rw 0 0\n"
    "short line\n"
    "//three/fields /mnt/three cifs\n"
    "//one/top /srv cifs rw 0 0\n"
    "//one/inner /srv/a cifs rw 0 0\n"
    "//one/s /srv/share smb3 rw 0 0\n"
    "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw,nosuid,user_id=1000 0 0\n";

TEST(MountTable, TheSmbMountHoldingAPath) {
  struct Case {
    std::string_view path;
    std::optional<MountedShare> mount;
  };
  const Case cases[] = {
      {"/mnt/notes/Work/Notebook", MountedShare{"//files/notes", "Work/Notebook", "rw,username=ann,domain=WORK"}},
      {"/mnt/notes", MountedShare{"//files/notes", "", "rw,username=ann,domain=WORK"}},
      {"/mnt/notes/", MountedShare{"//files/notes", "", "rw,username=ann,domain=WORK"}},
      {"/mnt/My Share/a b", MountedShare{"//files/My Share", "a b", "rw"}},
      // The later of two mounts on one point is the one that is seen.
      {"/mnt/twice/x", MountedShare{"//new/second", "x", "rw,username=new"}},
      // A local file system mounted inside the share holds what lies below it.
      {"/mnt/notes/scratch/tmp", std::nullopt},
      // A name that only begins like a mount point is not below it.
      {"/mnt/notesmore/x", std::nullopt},
      {"/mnt/nfs/x", std::nullopt},
      {"/home/ann", std::nullopt},
      // A line of three fields is no mount.
      {"/mnt/three/a", std::nullopt},
      // The longest mount point holding the path, whichever line comes first.
      {"/srv/a/x", MountedShare{"//one/inner", "x", "rw"}},
      {"/srv/b", MountedShare{"//one/top", "b", "rw"}},
      {"/srv/shared/x", MountedShare{"//one/top", "shared/x", "rw"}},
      {"/srv/share/x", MountedShare{"//one/s", "x", "rw"}},
      {"relative/path", std::nullopt},
      // Shares gvfs mounted: the folder's keys in any order, values unescaped.
      {"/run/user/1000/gvfs/smb-share:domain=WORK,server=files,share=notes,user=ann/Work/Notebook",
       MountedShare{"//files/notes", "Work/Notebook", "username=ann,domain=WORK"}},
      {"/run/user/1000/gvfs/smb-share:server=nas.local,share=My%20Notes", MountedShare{"//nas.local/My Notes", "", ""}},
      {"/run/user/1000/gvfs/smb-share:port=4445,share=notes,server=files/",
       MountedShare{"//files/notes", "", "port=4445"}},
      {"/run/user/1000/gvfs/smb-share:server=files,share=notes,user=ann%40corp.example/a",
       MountedShare{"//files/notes", "a", "username=ann@corp.example"}},
      // A value that would change what the options or the source say makes it no share.
      {"/run/user/1000/gvfs/smb-share:server=files,share=notes,user=ann%2Cdomain%3DX", std::nullopt},
      {"/run/user/1000/gvfs/smb-share:server=files,share=a%2Fb", std::nullopt},
      {"/run/user/1000/gvfs/smb-share:server=files,share=notes,user=a%2", std::nullopt},
      {"/run/user/1000/gvfs/smb-share:server=files", std::nullopt},
      {"/run/user/1000/gvfs/sftp:host=files/x", std::nullopt},
      {"/run/user/1000/gvfs", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(smb_mount_in_table(kTable, c.path), c.mount) << c.path;
}

TEST(MountTable, ThisProcessesTableHasNoShareUnderTheTemporaryFolder) {
  EXPECT_FALSE(read_mount_table().empty());
  EXPECT_EQ(smb_mount_for_path("/tmp"), std::nullopt);
}

TEST(FileSystems, LocalOnesAreToldApart) {
  EXPECT_TRUE(is_local_filesystem("/tmp"));
  // The system cannot be asked about a path that is not there: taken as local.
  EXPECT_TRUE(is_local_filesystem("/nonexistent/quillmere"));
}

TEST(FolderWatching, OnlyLocalFoldersAreWatchedAndOnlyAFailedStartIsReported) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("quillmere-watched-" +
                                                                                 std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "sub");
  const std::string canonical = std::filesystem::canonical(folder).string();
  const auto started = [](std::string, ChangeCallback) -> std::expected<std::unique_ptr<Watcher>, WatchError> {
    return std::unexpected(WatchError{"inotify_init1", EMFILE});
  };
  struct Case {
    std::string name;
    std::string path;
    std::optional<std::uint32_t> type;  // none: the system cannot say
    bool fails_to_start;
    bool watched;
    std::string complaint;
  };
  const Case cases[] = {
      {"ext4", folder.string(), 0xEF53, false, true, ""},
      {"tmpfs by a path with dots", (folder / "sub" / "..").string(), 0x01021994, false, true, ""},
      {"CIFS", folder.string(), 0xFF534D42, false, false, ""},
      {"SMB 2", folder.string(), 0xFE534D42, false, false, ""},
      {"SMB", folder.string(), 0x517B, false, false, ""},
      {"NFS", folder.string(), 0x6969, false, false, ""},
      {"AFS", folder.string(), 0x5346414F, false, false, ""},
      {"Ceph", folder.string(), 0x00C36400, false, false, ""},
      {"9P", folder.string(), 0x01021997, false, false, ""},
      {"FUSE", folder.string(), 0x65735546, false, false, ""},
      {"no such folder", (folder / "gone").string(), 0xEF53, false, false, ""},
      {"type unknown", folder.string(), std::nullopt, false, false, ""},
      {"cannot start", folder.string(), 0xEF53, true, false,
       canonical + ": changes go unwatched: inotify_init1: Too many open files\n"},
  };
  for (const Case& c : cases) {
    std::string asked;
    FolderWatching watching;
    watching.type_of = [&](const std::string& path) {
      asked = path;
      return c.type;
    };
    if (c.fails_to_start) watching.start = started;
    testing::internal::CaptureStderr();
    const std::unique_ptr<Watcher> watcher = watch_local_folder(c.path, [](std::vector<std::string>) {}, watching);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.complaint) << c.name;
    EXPECT_EQ(watcher != nullptr, c.watched) << c.name;
    if (c.type && c.name != "no such folder") {
      EXPECT_EQ(asked, canonical) << c.name << ": the canonical path is asked";
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(FolderWatching, AChangeInAWatchedFolderIsReportedUnderItsCanonicalPath) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("quillmere-watching-" +
                                                                                 std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "sub");
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<std::string> seen;
  auto watcher = watch_local_folder((folder / "sub" / "..").string(), [&](std::vector<std::string> paths) {
    const std::lock_guard held(lock);
    seen.insert(seen.end(), paths.begin(), paths.end());
    arrived.notify_all();
  });
  ASSERT_NE(watcher, nullptr) << "a folder on this machine's own file system is watched";
  std::ofstream(folder / "Notes.one") << "x";
  const std::string expected = (std::filesystem::canonical(folder) / "Notes.one").string();
  std::unique_lock held(lock);
  EXPECT_TRUE(arrived.wait_for(held, std::chrono::seconds(5), [&] {
    return std::find(seen.begin(), seen.end(), expected) != seen.end();
  }));
  held.unlock();
  watcher.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillmere
