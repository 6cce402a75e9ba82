// Server locations: the text a library keeps once a password written into it is removed, the address a
// login connects to, and the name a library on a share is shown by.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/library/smb_location.hpp"

namespace quillmere {
namespace {

TEST(ServerLocations, APasswordWrittenIntoALocationIsRemoved) {
  struct Case {
    std::string_view text;
    std::string_view kept;
  };
  const Case cases[] = {
      {"smb://dom;ann:secret@files/notes/Work", "smb://dom;ann@files/notes/Work"},
      {"smb://ann:secret@files:4450/notes", "smb://ann@files:4450/notes"},
      {"SMB://ann:se:cr@et@files/notes", "SMB://ann@files/notes"},  // up to the last "@" is user information
      {"smb://ann:@files/notes", "smb://ann@files/notes"},
      {"smb://:secret@files/notes", "smb://@files/notes"},
      {"  smb://ann:secret@files/notes  ", "  smb://ann@files/notes  "},
      {"\\\\ann:secret@files\\notes\\Work", "\\\\ann@files\\notes\\Work"},
      {"//dom;ann:secret@files/notes", "//dom;ann@files/notes"},
      // Nothing to remove.
      {"smb://ann@files/notes/a:b@c", "smb://ann@files/notes/a:b@c"},
      {"smb://files:445/notes", "smb://files:445/notes"},
      {"smb://files", "smb://files"},
      // Local paths are kept as they are, whatever their folders are called.
      {"/home/ann:x@files/notes", "/home/ann:x@files/notes"},
      {"ann:x@files/notes", "ann:x@files/notes"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(location_without_password(c.text), c.kept) << c.text;
}

TEST(ServerLocations, TheRemovedPasswordChangesNothingTheParserReads) {
  for (std::string_view text : {"smb://dom;ann:secret@files:445/notes/My%20Work/", "\\\\ann:pw@files\\notes\\a"}) {
    EXPECT_EQ(parse_smb_location(location_without_password(text)), parse_smb_location(text)) << text;
  }
}

TEST(ServerLocations, TheAddressALocationConnectsTo) {
  struct Case {
    std::string_view host;
    std::string_view address;
  };
  const Case cases[] = {
      {"files", "files:445"},
      {"files:4450", "files:4450"},
      {"127.0.0.1", "127.0.0.1:445"},
      {"My%20NAS._smb._tcp.local", "My NAS.local:445"},
      {"nas._SMB._tcp.local..", "nas.local:445"},
      {"._smb._tcp.local", "._smb._tcp.local:445"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smb_service_address(SmbLocation{std::string(c.host), "notes", "", "", std::nullopt}), c.address)
        << c.host;
  }
}

// An address as typed, read into its parts, then the host without its port and the address a
// connection goes to.
TEST(ServerLocations, AddressTextsFromTypingToConnecting) {
  struct Case {
    std::string_view text;
    std::optional<SmbLocation> parsed;
    std::string_view host;     // split_host_port of the parsed host
    std::string_view address;  // smb_service_address
  };
  const auto at = [](std::string host, std::string share, std::string path, std::optional<std::string> user = {},
                     std::string domain = "") {
    return std::optional<SmbLocation>(SmbLocation{std::move(host), std::move(share), std::move(domain),
                                                  std::move(path), std::move(user)});
  };
  const Case cases[] = {
      {"smb://nas/notes/Work", at("nas", "notes", "Work"), "nas", "nas:445"},
      {"SMB://nas:139/notes", at("nas:139", "notes", ""), "nas", "nas:139"},
      {"smb://nas:+139/notes", at("nas:+139", "notes", ""), "nas", "nas:+139"},
      {"smb://nas:65535/s", at("nas:65535", "s", ""), "nas", "nas:65535"},
      {"smb://nas:0445/s", at("nas:0445", "s", ""), "nas", "nas:0445"},
      // Not ports: kept as part of the host, which gets the usual one.
      {"smb://nas:70000/s", at("nas:70000", "s", ""), "nas:70000", "nas:70000:445"},
      {"smb://nas:100000/s", at("nas:100000", "s", ""), "nas:100000", "nas:100000:445"},
      {"smb://nas:abc/s", at("nas:abc", "s", ""), "nas:abc", "nas:abc:445"},
      {"smb://nas:-1/s", at("nas:-1", "s", ""), "nas:-1", "nas:-1:445"},
      {"smb://nas:+/s", at("nas:+", "s", ""), "nas:+", "nas:+:445"},
      {"smb://nas:/s", at("nas:", "s", ""), "nas:", "nas::445"},
      {"\\\\nas\\notes\\a\\b", at("nas", "notes", "a/b"), "nas", "nas:445"},
      {"//nas/notes", at("nas", "notes", ""), "nas", "nas:445"},
      {"smb://office;ann@nas./notes", at("nas.", "notes", "", "ann", "office"), "nas.", "nas:445"},
      {"smb://Office._smb._tcp.local./s", at("Office._smb._tcp.local.", "s", ""), "Office._smb._tcp.local.",
       "Office.local:445"},
      {"smb://My%20Disk._smb._tcp.local/s", at("My%20Disk._smb._tcp.local", "s", ""), "My%20Disk._smb._tcp.local",
       "My Disk.local:445"},
      {"smb://bad%FF._smb._tcp.local/s", at("bad%FF._smb._tcp.local", "s", ""), "bad%FF._smb._tcp.local",
       "bad%FF._smb._tcp.local:445"},
      // IPv6 in brackets: the colons inside are no port.
      {"smb://[fe80::1]/s", at("[fe80::1]", "s", ""), "[fe80::1]", "[fe80::1]:445"},
      {"smb://[fe80::1]:4450/s", at("[fe80::1]:4450", "s", ""), "[fe80::1]", "[fe80::1]:4450"},
      {"smb://192.168.1.5/s", at("192.168.1.5", "s", ""), "192.168.1.5", "192.168.1.5:445"},
      // Nothing to connect to.
      {"smb://", std::nullopt, "", ""},
      {"smb:///notes", std::nullopt, "", ""},
      {"\\\\", std::nullopt, "", ""},
      {"smb://my nas/notes", std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<SmbLocation> parsed = parse_smb_location(c.text);
    EXPECT_EQ(parsed, c.parsed) << c.text;
    if (!parsed) continue;
    EXPECT_EQ(split_host_port(parsed->host), c.host) << c.text;
    EXPECT_EQ(smb_service_address(*parsed), c.address) << c.text;
  }
}

TEST(ServerLocations, ALoginIsRecordedForReconnectingOrRefused) {
  const ServerLogin login{SmbLocation{"files:4450", "notes", "", "Work", "ann"}, "ann", "pw", "DOM"};
  auto share = server_share_of(login);
  ASSERT_TRUE(share) << to_string(share.error());
  auto address = notebook::server_address(*share);
  ASSERT_TRUE(address);
  EXPECT_EQ(*address, "files:4450");
  EXPECT_EQ(share->share, "notes");
  EXPECT_EQ(share->user, "ann");
  EXPECT_EQ(share->domain, "DOM");

  // A decoded instance name that would carry its own port or path, and ports that are none.
  for (std::string_view host :
       {"a%3A99._smb._tcp.local", "a%2Fb._smb._tcp.local", "files:", "files:99999", "files:x", "files:0",
        "[fe80::1]"}) {
    const ServerLogin odd{SmbLocation{std::string(host), "notes", "", "", std::nullopt}, "", "", ""};
    auto refused = server_share_of(odd);
    ASSERT_FALSE(refused) << host;
    EXPECT_EQ(refused.error().kind, notebook::IoErrorKind::InvalidInput) << host;
  }
}

TEST(ServerLocations, TheNameOfALibraryOnAShare) {
  struct Case {
    std::string_view share;
    std::string_view path;
    std::string_view name;
  };
  const Case cases[] = {{"notes", "Work/Plans", "Plans"}, {"notes", "Work", "Work"}, {"notes", "", "notes"}};
  for (const Case& c : cases) {
    const SmbLocation location{"files", std::string(c.share), "", std::string(c.path), std::nullopt};
    EXPECT_EQ(share_library_name(location), c.name) << c.path;
  }
}

TEST(ServerLocations, PathSegmentsAreDecodedAndEmptyOnesLeftOut) {
  const std::vector<std::string_view> components{"", "My%20Work", "", "b%C3%A9", "%zz"};
  EXPECT_EQ(decoded_path_segments(components), (std::vector<std::string>{"My Work", "b\xC3\xA9", "%zz"}));
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

TEST(MountedShares, TheLocationOfAMountSource) {
  struct Case {
    std::string_view source;
    std::string_view below;
    std::string_view options;
    std::optional<SmbLocation> location;
  };
  const Case cases[] = {
      {"//files/notes", "Work/Notebook", "rw,username=ann,domain=WORK",
       SmbLocation{"files", "notes", "WORK", "Work/Notebook", "ann"}},
      {"//ann@files//notes/", "", "rw,username=bob", SmbLocation{"files", "notes", "", "", "ann"}},
      {"//WORK;ann:secret@files/notes/deep", "x", "", SmbLocation{"files", "notes", "WORK", "deep/x", "ann"}},
      {"//WORK;ann@files/notes", "", "domain=OTHER", SmbLocation{"files", "notes", "WORK", "", "ann"}},
      {"//Guest@files/notes", "", "", SmbLocation{"files", "notes", "", "", std::nullopt}},
      {"//files/notes", "", "user=GUEST,dom=D", SmbLocation{"files", "notes", "D", "", std::nullopt}},
      {"//files/notes", "", "username=", SmbLocation{"files", "notes", "", "", std::nullopt}},
      {"//files/notes", "", "usernamex=ann,Username=ann", SmbLocation{"files", "notes", "", "", std::nullopt}},
      {"//files/My%20Notes", "", "", SmbLocation{"files", "My%20Notes", "", "", std::nullopt}},
      {"//files", "", "", std::nullopt},
      {"/files/notes", "", "", std::nullopt},
      {"", "", "", std::nullopt},
      // A space the mount table wrote as \040 comes decoded.
      {"//files/My Notes", "a b/c", "", SmbLocation{"files", "My Notes", "", "a b/c", std::nullopt}},
      // IPv6 hosts, bracketed or not, and with a user part whose last "@" ends it.
      {"//[fe80::1]/notes", "", "", SmbLocation{"[fe80::1]", "notes", "", "", std::nullopt}},
      {"//fe80::1/notes/x", "", "", SmbLocation{"fe80::1", "notes", "", "x", std::nullopt}},
      {"//ann@corp.example@[::1]/notes", "", "", SmbLocation{"[::1]", "notes", "", "", "ann@corp.example"}},
      // No share, or no host.
      {"//files//", "", "", std::nullopt},
      {"//ann@files", "", "username=ann", std::nullopt},
      {"///notes", "", "", std::nullopt},
      // An empty user part is no user, and the options are not asked.
      {"//@files/notes", "", "username=ann", SmbLocation{"files", "notes", "", "", std::nullopt}},
      // Odd options: empty pieces, a name without "=", a value holding "=", the first match winning.
      {"//files/notes", "", ",,username,user=a=b,username=c,,", SmbLocation{"files", "notes", "", "", "a=b"}},
      {"//files/notes", "", "domain=,dom=D", SmbLocation{"files", "notes", "", "", std::nullopt}},
      {"//files/notes", "", "rw,sec=ntlmssp,vers=3.1.1", SmbLocation{"files", "notes", "", "", std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_mount_source(c.source, c.below, c.options), c.location) << c.source;
}

TEST(MountedShares, TheHostWithItsPort) {
  struct Case {
    std::string_view source;
    std::string_view options;
    std::string_view host;
  };
  const Case cases[] = {
      {"//files/notes", "rw,port=4445", "files:4445"},
      {"//files/notes", "rw", "files"},
      {"//files:139/notes", "port=4445", "files:139"},
      {"//[fe80::1]/notes", "port=4445", "[fe80::1]:4445"},
      {"//fe80::1/notes", "port=4445", "[fe80::1]:4445"},
      {"//fe80::1/notes", "", "[fe80::1]"},
      {"//[fe80::1]:139/notes", "port=4445", "[fe80::1]:139"},
      // A port that is no number is left out.
      {"//files/notes", "port=44x5", "files"},
      {"//files/notes", "port=", "files"},
      {"//files/notes", "port=1234567", "files"},
  };
  for (const Case& c : cases) {
    const auto location = mounted_share_location(c.source, "", c.options);
    ASSERT_TRUE(location.has_value()) << c.source;
    EXPECT_EQ(location->host, c.host) << c.source << " " << c.options;
  }
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

TEST(ServerFailureTexts, EachKindIsWordedForItsLocation) {
  using notebook::SmbFailure;
  struct Case {
    SmbFailure failure;
    std::string_view host;
    std::string_view path;
    bool guest;
    std::string_view text;
  };
  const Case cases[] = {
      {SmbFailure::Unreachable, "nas:1445", "", false,
       "Can\u2019t reach \u201Cnas:1445\u201D. Check the address and that the server is on this network."},
      {SmbFailure::Smb1, "nas", "", false,
       "\u201Cnas\u201D only uses SMB1, an old version of file sharing Quillmere doesn\u2019t support. Turn on SMB2 "
       "or later on the server."},
      {SmbFailure::SignIn, "nas", "", false, "The name or password is incorrect."},
      {SmbFailure::SignIn, "nas:abc", "", true,
       "\u201Cnas:abc\u201D doesn\u2019t allow guests. Sign in with a name and password."},
      {SmbFailure::NoShare, "nas:", "", false,
       "\u201Cnas:\u201D has no shared folder named \u201Cnotes\u201D. Check the address."},
      {SmbFailure::Denied, "nas", "projects/2024", false,
       "This account can\u2019t open \u201C2024\u201D. Sign in with another account."},
      {SmbFailure::Denied, "nas", "projects/2024/", false,
       "This account can\u2019t open \u201Cnotes\u201D. Sign in with another account."},
      {SmbFailure::Denied, "nas", "", false,
       "This account can\u2019t open \u201Cnotes\u201D. Sign in with another account."},
      {SmbFailure::NoFolder, "nas", "projects/2024", false,
       "\u201Cprojects/2024\u201D isn\u2019t on the share. Check the address."},
      {SmbFailure::Other, "nas:+445", "", false, "Couldn\u2019t connect to \u201Cnas:+445\u201D. Try again."},
      {SmbFailure::Other, "nas:65536", "", false, "Couldn\u2019t connect to \u201Cnas:65536\u201D. Try again."},
  };
  for (const Case& c : cases) {
    const SmbLocation location{std::string(c.host), "notes", "", std::string(c.path), std::nullopt};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(smb_error_text(notebook::IoError(notebook::IoErrorKind::Other, c.failure), location, c.guest), c.text)
        << c.host << " " << c.path;
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // Only a failure of no known kind leaves a line, naming the host with its port.
    if (c.failure == SmbFailure::Other) {
      EXPECT_TRUE(logged.starts_with("Connecting to " + std::string(c.host) + ": ")) << logged;
      EXPECT_TRUE(logged.ends_with("\n")) << logged;
      EXPECT_EQ(std::ranges::count(logged, '\n'), 1) << logged;
    } else {
      EXPECT_EQ(logged, "") << c.host;
    }
  }
}

}  // namespace
}  // namespace quillmere
