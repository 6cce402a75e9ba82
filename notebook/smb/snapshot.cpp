// Locked snapshots of section files on a share, the sized read of a section image, and the opening and
// closing around the section storage's write sequences.
#include "notebook/smb/snapshot.hpp"

#include <algorithm>
#include <string>

#include "notebook/errors/store_image.hpp"
#include "notebook/smb/compound.hpp"
#include "onestore/document/decode.hpp"
#include "onestore/read/header.hpp"
#include "onestore/read/revisions.hpp"

namespace notebook::smb {
namespace {

Bytes query_identity_index(const FileId& id) { return encode_query_info(id, 1, 6, 8); }
Bytes query_identity_volume(const FileId& id) { return encode_query_info(id, 2, 1, 1024); }

// parse_file_identity, with the connection torn down over a malformed answer body.
IoResult<FileIdentity> identity_of(ShareConnection& connection, const IoResult<Bytes>& index,
                                   const IoResult<Bytes>& volume) {
  for (const auto* answer : {&index, &volume}) {
    if (*answer && !decode_output_buffer(**answer, "QUERY_INFO")) {
      return detail::malformed_answer(connection, decode_output_buffer(**answer, "QUERY_INFO").error());
    }
  }
  return parse_file_identity(index, volume);
}

std::unexpected<IoError> missing(const char* what) {
  return io_fail(IoErrorKind::InvalidData, std::string("The server did not answer the ") + what);
}

// The failure of a step that ran on an open file, after which the file is closed quietly.
WriteResult close_after(ShareFile& file, WriteResult step) {
  if (!step) {
    (void)smb_close(file);  // the step's failure is the one reported
    return step;
  }
  if (auto closed = smb_close(file); !closed) return write_fail(closed.error(), CommitState::Committed);
  return {};
}

IoResult<ShareFile> open_for_writing(ShareConnection& connection, std::string_view path,
                                     std::span<const ByteRange> ranges) {
  auto file = smb_open_file(connection, path, access::GenericRead | access::GenericWrite,
                            share_access::Read | share_access::Delete, disposition::Open,
                            create_option::NonDirectoryFile);
  if (!file) return std::unexpected(file.error());
  return open_share_snapshot(std::move(*file), path, true, ranges);
}

}  // namespace

std::vector<ByteRange> base_ranges(std::uint64_t length) {
  return {{0, 1024}, {length == 0 ? 0 : length - 1, 2}};
}

IoResult<FileIdentity> parse_file_identity(const IoResult<Bytes>& index_answer, const IoResult<Bytes>& volume_answer) {
  if (!index_answer) return std::unexpected(index_answer.error());
  if (!volume_answer) return std::unexpected(volume_answer.error());
  auto index = decode_output_buffer(*index_answer, "QUERY_INFO");
  if (!index) return std::unexpected(index.error());
  auto volume = decode_output_buffer(*volume_answer, "QUERY_INFO");
  if (!volume) return std::unexpected(volume.error());
  if (index->size() != 8) return io_fail(IoErrorKind::InvalidData, "The file index answer is not 8 bytes long");
  std::uint64_t number = get64(index->data());
  if (number == 0) return io_fail(IoErrorKind::Unsupported, "The server cannot identify files");
  if (volume->size() < 12) return io_fail(IoErrorKind::InvalidData, "The volume answer is too short");
  return FileIdentity{number, get32(volume->data() + 8)};
}

IoResult<ShareFile> open_share_snapshot(ShareFile file, std::string_view path, bool exclusive,
                                        std::span<const ByteRange> ranges) {
  if (!file.open || !file.connection) onestore::end_on_broken("share snapshot", "the file is not open");
  ShareConnection& connection = *file.connection;
  std::vector<LockElement> locks{{kSharedMarker, 1, 0x11}};
  if (exclusive) locks.push_back({kExclusiveMarker, 1, 0x12});
  std::vector<CompoundRequest> requests;
  requests.push_back({command::Lock, encode_lock(file.file_id, locks)});
  requests.push_back({command::QueryInfo, query_identity_index(file.file_id)});
  requests.push_back({command::QueryInfo, query_identity_volume(file.file_id)});
  for (const auto& r : ranges) {
    ReadRequest read;
    read.length = r.length;
    read.offset = r.offset;
    read.file = file.file_id;
    requests.push_back({command::Read, encode_read(read)});
  }
  auto entries = smb_compound(connection, std::move(requests));
  if (!entries) return std::unexpected(entries.error());
  auto& e = *entries;
  if (e.size() < 1) return missing("LOCK");
  if (!e[0]) return std::unexpected(e[0].error());
  if (auto locked = decode_reserved4(*e[0], "LOCK"); !locked) return detail::malformed_answer(connection, locked.error());
  if (e.size() < 3) return missing("identity queries");
  auto identity = identity_of(connection, e[1], e[2]);
  if (!identity) return std::unexpected(identity.error());
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (e.size() < 4 + i) return missing("READ");
    auto& answer = e[3 + i];
    if (!answer) {
      if (answer.error().kind != IoErrorKind::UnexpectedEof) return std::unexpected(answer.error());
      file.pre_read.push_back(ReadSegment{ranges[i].offset, ranges[i].length, {}});
      continue;
    }
    auto data = decode_read(*answer);
    if (!data) return detail::malformed_answer(connection, data.error());
    if (data->size() > ranges[i].length) {
      tear_down_connection(connection);
      return io_fail(IoErrorKind::InvalidData, "The server returned more data than asked for");
    }
    file.pre_read.push_back(ReadSegment{ranges[i].offset, ranges[i].length, Bytes(data->begin(), data->end())});
  }

  // The path must still name the file that is open.
  auto params = build_create_request(path, access::ReadAttributes, share_access::All, disposition::Open, 0);
  if (!params) return std::unexpected(params.error());
  CreateRequest create;
  create.name = share_relative_name(params->path);
  create.desired_access = params->desired_access;
  create.share_access = params->share_access;
  create.disposition = params->disposition;
  std::vector<CompoundRequest> check;
  check.push_back({command::Create, encode_create(create)});
  check.push_back({command::QueryInfo, query_identity_index(kRelatedFileId)});
  check.push_back({command::QueryInfo, query_identity_volume(kRelatedFileId)});
  check.push_back({command::Close, encode_close(kRelatedFileId)});
  auto reopened = smb_compound(connection, std::move(check));
  if (!reopened) return std::unexpected(reopened.error());
  auto& r = *reopened;
  if (r.size() != 4) return io_fail(IoErrorKind::InvalidData, "The server did not answer all four requests");
  if (!r[0]) return std::unexpected(r[0].error());
  if (!r[3]) tear_down_connection(connection);
  auto current = identity_of(connection, r[1], r[2]);
  if (!current) return std::unexpected(current.error());
  if (!r[3]) return std::unexpected(r[3].error());
  if (*current != *identity) {
    return io_fail(IoErrorKind::ResourceBusy, "The path names another file than the one opened");
  }
  return file;
}

// --- Reading ---

namespace {
// A size limit in words: whole mebibytes as such, else bytes; the number and its unit stay on one line.
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1 << 20;
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + "\u00A0MiB";
  return std::to_string(bytes) + "\u00A0bytes";
}
}  // namespace

IoResult<SizedRead> read_sized_share_image(ShareFile& file, std::uint64_t limit) {
  Bytes header(1024);
  auto first = smb_read_at(file, 0, header);
  if (!first) return std::unexpected(first.error());
  if (*first < 1024) return io_fail(IoErrorKind::UnexpectedEof);
  std::uint64_t expected = get64(header.data() + onestore::header_offset::cbExpectedFileLength);
  // A text or another program's file in a section's place meets these first.
  if (expected < 1024) {
    return io_fail(IoErrorKind::InvalidData, "The section file's header gives a length below 1024 bytes");
  }
  if (expected > limit) {
    return io_fail(IoErrorKind::InvalidData, "The section file's header gives a length over " + size_text(limit));
  }
  SizedRead read;
  Bytes& image = read.bytes;
  image = header;
  if (auto rest = read_file_rest(file, expected, limit, image); !rest) return std::unexpected(rest.error());
  if (image.size() > limit) {
    return io_fail(IoErrorKind::InvalidData, "The section file holds more than " + size_text(limit));
  }
  // Shorter than its header says: it changed while it was read.
  if (image.size() < expected) {
    read.torn = true;
    return read;
  }
  Bytes again(1024);
  auto second = smb_read_at(file, 0, again);
  if (!second) return std::unexpected(second.error());
  read.torn = *second != 1024 || again != header;
  return read;
}

IoResult<std::optional<Bytes>> read_share_image(ShareFile& file, std::uint64_t limit) {
  auto read = read_sized_share_image(file, limit);
  if (!read) return std::unexpected(read.error());
  if (read->torn) return std::optional<Bytes>();
  if (auto checked = check_store_image(read->bytes); !checked) return std::unexpected(checked.error());
  return std::optional<Bytes>(std::move(read->bytes));
}

namespace {
// Opened for reading, letting others read, write and delete, with a shared snapshot of the header.
IoResult<ShareFile> open_for_reading(ShareConnection& connection, std::string_view path) {
  auto opened = smb_open_file(connection, path, access::GenericRead, share_access::All, disposition::Open,
                              create_option::NonDirectoryFile);
  if (!opened) return std::unexpected(opened.error());
  const ByteRange header{0, 1024};
  return open_share_snapshot(std::move(*opened), path, false, std::span(&header, 1));
}
}  // namespace

IoResult<Bytes> smb_read_file(ShareConnection& connection, std::string_view path, std::uint64_t limit) {
  auto file = open_for_reading(connection, path);
  if (!file) return std::unexpected(file.error());
  auto image = read_share_image(*file, limit);
  if (!image) return std::unexpected(image.error());  // the file closes quietly as it goes
  if (!*image) return io_fail(IoErrorKind::WouldBlock);
  if (auto closed = close_share_file(std::move(*file)); !closed) return std::unexpected(closed.error());
  return std::move(**image);
}

bool store_is_protected(const onestore::RevisionStore& store) {
  auto revisions = onestore::read_revisions(store);
  if (!revisions) return false;
  auto document = onestore::decode_document(*revisions);
  if (!document) return false;
  auto root = onestore::active_root_object(*document, document->root);
  if (!root) return false;
  auto content = (*root)->roots.find(1);
  if (content == (*root)->roots.end()) return false;
  return onestore::kind_of<onestore::kind::Encrypted>((*root)->objects, content->second) != nullptr;
}

IoResult<Bytes> smb_read_section(ShareConnection& connection, std::string_view path, std::uint64_t limit,
                                 const SectionReaders& readers) {
  auto file = open_for_reading(connection, path);
  if (!file) return std::unexpected(file.error());
  auto finish = [&](Bytes image) -> IoResult<Bytes> {
    if (auto closed = close_share_file(std::move(*file)); !closed) return std::unexpected(closed.error());
    return image;
  };
  auto plain = readers.read_plain(*file, limit);
  if (!plain) return std::unexpected(plain.error());
  if (*plain) return finish(std::move(**plain));
  auto bytes = readers.read_bytes(*file, limit);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return io_fail(IoErrorKind::WouldBlock);
  auto converted = readers.convert(**bytes, limit);
  if (!converted) return std::unexpected(converted.error());
  if (*converted) return finish(std::move(**converted));
  auto store = onestore::parse_store(**bytes);
  if (store && store_is_protected(*store)) return io_fail(IoErrorKind::Unsupported, "Password protected");
  return io_fail(IoErrorKind::InvalidData, "Can't read this section");
}

// --- Writing ---

WriteResult smb_write_under_snapshot(ShareConnection& connection, std::string_view path,
                                     std::span<const ByteRange> ranges,
                                     const std::function<WriteResult(ShareFile&)>& step) {
  auto file = open_for_writing(connection, path, ranges);
  if (!file) return write_fail(file.error(), CommitState::NotCommitted);
  return close_after(*file, step(*file));
}

}  // namespace notebook::smb
