// Where a folder lies: the SMB mount of a mount table that holds it, and local file systems told apart.
#include <gtest/gtest.h>

#include <optional>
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
    "short line\n";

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
      {"relative/path", std::nullopt},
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

}  // namespace
}  // namespace quillmere
