// The section storage's sequences on a share file, and the share's section storage.
#include "notebook/share/storage.hpp"

#include "notebook/cache/section_services.hpp"
#include "notebook/smb/turn.hpp"
#include "onestore/read/revisions.hpp"
#include "onestore/read/store.hpp"

namespace notebook {

namespace {

constexpr std::uint8_t kFileDispositionInformation = 13;

// The checks of the resolved read, on bytes already read; a protected section's objects are decrypted
// with its key for them, and without one they do not resolve.
bool resolves(std::span<const std::uint8_t> bytes, const std::optional<SectionKey>& key) {
  auto store = onestore::parse_store(bytes);
  if (!store || !store->crc_mismatches.empty()) return false;
  auto revisions = onestore::read_revisions(*store);
  return revisions && resolve_section_spaces(*store, *revisions, key);
}

// A storage of the connection's file for one write; whole-file reads do not come into it.
ShareSectionStorage writer_of(smb::ShareConnection& connection, std::string_view path) {
  return ShareSectionStorage(connection.shared_from_this(), std::string(path), kNoSizeLimit);
}

}  // namespace

IoResult<std::size_t> ShareFileIo::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  return smb::smb_read_at(file_, offset, buffer);
}

IoResult<std::size_t> ShareFileIo::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  smb::queue_share_write(file_, offset, bytes);
  return bytes.size();
}

IoResult<void> ShareFileIo::sync() { return smb::smb_flush_writes(file_); }

WriteResult write_share_file(smb::ShareConnection& connection, std::string_view path,
                             std::span<const smb::ByteRange> ranges, const FileStep& step) {
  return smb::smb_write_under_snapshot(connection, path, ranges, [&](smb::ShareFile& file) {
    ShareFileIo io(file);
    return step(io);
  });
}

IoResult<std::vector<std::uint8_t>> read_whole_share_file(smb::ShareConnection& connection, std::string_view path,
                                                          std::uint64_t limit, const std::optional<SectionKey>& key) {
  const smb::SectionReaders readers{
      [&key](smb::ShareFile& file, std::uint64_t most) -> IoResult<std::optional<smb::Bytes>> {
        auto read = smb::read_sized_share_image(file, most);
        if (!read) return std::unexpected(read.error());
        if (read->torn || !resolves(read->bytes, key)) return std::nullopt;
        return std::move(read->bytes);
      },
      smb::read_share_image,
      [&key](const smb::Bytes& bytes, std::uint64_t) -> IoResult<std::optional<smb::Bytes>> {
        if (!resolves(bytes, key)) return std::nullopt;
        return bytes;
      }};
  return smb::smb_read_section(connection, path, limit, readers);
}

IoResult<EditSnapshot> open_share_snapshot(smb::ShareConnection& connection, std::string_view path) {
  auto fetched = smb::smb_fetch_header(connection, path);
  if (!fetched) return std::unexpected(fetched.error());
  return EditSnapshot{std::move(fetched->header), fetched->size};
}

WriteResult renew_share_version(smb::ShareConnection& connection, std::string_view path, const EditSnapshot& snapshot) {
  return writer_of(connection, path).renew_version(snapshot);
}

WriteResult commit_share_file(smb::ShareConnection& connection, std::string_view path,
                              const onestore::Transaction& transaction) {
  return writer_of(connection, path).commit(transaction);
}

WriteResult write_share_file_ancestor(smb::ShareConnection& connection, std::string_view path,
                                      const onestore::Guid& ancestor, std::string_view file_name) {
  const smb::ByteRange header{0, 1024};
  return write_share_file(connection, path, std::span(&header, 1), [&](SectionFileIo& file) -> WriteResult {
    if (auto written = write_ancestor_fields(file, ancestor, file_name); !written) {
      return write_fail(written.error(), CommitState::NotCommitted);
    }
    return {};
  });
}

std::string share_aside_path(std::string_view replacement) { return std::string(replacement) + ".old"; }

WriteResult replace_share_file(smb::ShareConnection& connection, std::string_view path, const EditSnapshot& snapshot,
                               std::string_view replacement, const ShareReplaceHook& before) {
  const auto step = [&](ShareReplaceStep s) {
    if (before) before(s);
  };
  const std::string aside = share_aside_path(replacement);
  auto renamed = write_share_file(connection, path, smb::base_ranges(snapshot.length), [&](SectionFileIo& file) {
    return replace_after_check(file, snapshot, [&]() -> WriteResult {
      step(ShareReplaceStep::RenameAside);
      if (auto moved = smb::smb_rename(connection, path, aside, false); !moved) {
        return write_fail(moved.error(), CommitState::NotCommitted);
      }
      step(ShareReplaceStep::RenameIntoPlace);
      if (auto placed = smb::smb_rename(connection, replacement, path, false); !placed) {
        const bool back = smb::smb_rename(connection, aside, path, false).has_value();
        return write_fail(placed.error(), back ? CommitState::NotCommitted : CommitState::Unknown);
      }
      return {};
    });
  });
  if (!renamed) return renamed;
  step(ShareReplaceStep::RemoveAside);
  // Gone already when another writer's first look tidied it.
  if (auto removed = remove_share_entry(connection, aside); !removed && removed.error().kind != IoErrorKind::NotFound) {
    return write_fail(removed.error(), CommitState::Committed);
  }
  return {};
}

IoResult<bool> finish_share_replacement(smb::ShareConnection& connection, std::string_view path, bool tidy) {
  const std::string beside = replacement_path(std::string(path));
  const std::string aside = share_aside_path(beside);
  auto left = smb::smb_path_exists(connection, aside);
  if (!left) return std::unexpected(left.error());
  bool restored = false;
  if (*left) {
    auto there = smb::smb_path_exists(connection, path);
    if (!there) return std::unexpected(there.error());
    if (!*there) {
      if (auto back = smb::smb_rename(connection, aside, path, false); !back) return std::unexpected(back.error());
      restored = true;
    } else if (auto removed = remove_share_entry(connection, aside); !removed && removed.error().kind != IoErrorKind::NotFound) {
      // The rewrite ended once its file took the name: the old one aside is only left over (a writer
      // still about to remove it finds it gone).
      return std::unexpected(removed.error());
    }
  }
  if (tidy) {
    auto written = smb::smb_path_exists(connection, beside);
    if (!written) return std::unexpected(written.error());
    if (*written) {
      if (auto removed = remove_share_entry(connection, beside); !removed) return std::unexpected(removed.error());
    }
  }
  return restored;
}

WriteResult replace_whole_share_file(smb::ShareConnection& connection, std::string_view path,
                                     const EditSnapshot& snapshot, std::span<const std::uint8_t> image,
                                     const ShareReplaceHook& before) {
  if (auto finished = finish_share_replacement(connection, path, true); !finished) {
    return write_fail(finished.error(), CommitState::NotCommitted);
  }
  const std::string beside = replacement_path(std::string(path));
  const auto dropped = [&](IoError error) {
    (void)remove_share_entry(connection, beside);  // ours and not in place; the failure that counts is `error`
    return write_fail(std::move(error), CommitState::NotCommitted);
  };
  if (before) before(ShareReplaceStep::WriteBeside);
  if (auto written = smb::smb_create_file(connection, beside, image); !written) return dropped(std::move(written.error()));
  auto replaced = replace_share_file(connection, path, snapshot, beside, before);
  if (!replaced && replaced.error().state == CommitState::NotCommitted) return dropped(std::move(replaced.error().error));
  return replaced;
}

IoResult<void> remove_share_entry(smb::ShareConnection& connection, std::string_view path) {
  auto file = smb::smb_open_file(connection, path, smb::access::Delete, smb::share_access::All, smb::disposition::Open,
                                 smb::create_option::DeleteOnClose);
  if (!file) return std::unexpected(file.error());
  // A server may take delete-on-close for a folder that is not empty and then keep the folder at the
  // close without a word; setting the deletion on the open file makes it refuse one at once.
  smb::SetInfoRequest disposition;
  disposition.file_id = file->file_id;
  disposition.info_class = kFileDispositionInformation;
  disposition.buffer = {1};  // DeletePending
  if (auto set = smb::smb_set_info(connection, disposition); !set) return set;  // closed as it goes
  return smb::close_share_file(std::move(*file));
}

IoResult<std::vector<std::uint8_t>> ShareSectionStorage::read_whole_file() {
  return read_whole_share_file(*connection_, path_, limit_, key_);
}

IoResult<EditSnapshot> ShareSectionStorage::take_snapshot() {
  auto snapshot = open_share_snapshot(*connection_, path_);
  if (snapshot && !looked_aside_) {
    // Once a storage: the old file a killed rewrite left aside after its own took the name. Left there
    // when it cannot go now; the next rewrite removes it.
    looked_aside_ = true;
    (void)finish_share_replacement(*connection_, path_, false);
  }
  if (snapshot || snapshot.error().kind != IoErrorKind::NotFound) return snapshot;
  auto restored = finish_share_replacement(*connection_, path_, false);
  if (!restored || !*restored) return snapshot;
  return open_share_snapshot(*connection_, path_);
}

WriteResult ShareSectionStorage::replace_whole(const EditSnapshot& snapshot, std::span<const std::uint8_t> image) {
  return replace_whole_share_file(*connection_, path_, snapshot, image);
}

WriteResult ShareSectionStorage::write_file(std::uint64_t length, const FileStep& step) {
  return write_share_file(*connection_, path_, smb::base_ranges(length), step);
}

IoResult<std::shared_ptr<void>> ShareSectionStorage::wait_turn() {
  auto turn = smb::smb_wait_turn(*connection_, path_, kTurnPatience);
  if (!turn) return std::unexpected(turn.error());
  return std::make_shared<smb::ShareFile>(std::move(*turn));
}

}  // namespace notebook
