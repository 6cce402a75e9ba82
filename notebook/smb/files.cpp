// File operations on a share and the exchange routine they share.
#include "notebook/smb/files.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <optional>

#include "notebook/smb/compound.hpp"
#include "notebook/smb/failures.hpp"
#include "onestore/support/error.hpp"

namespace notebook::smb {

using onestore::end_on_broken;

namespace {
constexpr std::size_t kMaxPathUnits = 32768;
constexpr std::size_t kPiece = 65536;
constexpr std::size_t kMaxRead = 1048576;
constexpr std::uint32_t kFilesCapLargeMtu = 0x4;
// A whole-file read keeps this many READs on their way: the server reads the next while the client
// takes the last one in.
constexpr std::size_t kReadsInFlight = 4;
}  // namespace

// --- The exchange routine ---

namespace detail {
namespace {

// The guards and the lock of every exchange on the connection: `run` gets the session's client while the
// connection's runtime is held, so nothing else is exchanged on the connection meanwhile. A failure `run`
// returns is a failure of the whole exchange: the connection is torn down, after the lock is let go.
template <class T, class Run>
IoResult<T> under_exchange_lock(ShareConnection& connection, Run&& run) {
  if (inside_runtime()) return io_fail(IoErrorKind::InvalidInput, "Share operations are not run on a runtime thread");
  std::shared_ptr<SmbClient> client;
  {
    std::lock_guard lock(connection.session.mutex);
    client = connection.session.client;
  }
  if (!client) return io_fail(IoErrorKind::NotConnected);
  IoResult<T> result = io_fail(IoErrorKind::NotConnected);
  {
    std::lock_guard lock(connection.runtime.mutex);
    if (!connection.runtime.runtime) return io_fail(IoErrorKind::NotConnected);
    result = run(*client);
  }
  if (!result) tear_down_connection(connection);
  return result;
}

// The credits a READ of `length` bytes takes.
std::uint16_t read_charge(std::uint32_t length) {
  return std::max<std::uint16_t>(static_cast<std::uint16_t>((length + kPiece - 1) / kPiece), 1);
}

// The data of the answer to a READ of `asked` bytes: empty at the end of the file. A failure status is
// its failure; an answer to another command, a malformed one or one longer than asked also sets
// `breaks_connection`, and the caller tears the connection down once it holds no lock of it.
IoResult<ByteSpan> read_answer_data(const SmbResponse& answer, std::uint32_t asked, bool& breaks_connection) {
  breaks_connection = true;
  if (answer.header.command != command::Read) {
    return io_fail(IoErrorKind::InvalidData, "The server answered another command");
  }
  breaks_connection = false;
  if (answer.header.status == status::EndOfFile) return ByteSpan();
  if (answer.header.status != status::Success) {
    return io_fail(IoError(status_kind(answer.header.status), SmbStatusFailure{answer.header.status, command::Read}));
  }
  breaks_connection = true;
  auto data = decode_read(answer.body());
  if (!data) {
    IoError malformed = data.error();
    malformed.kind = IoErrorKind::InvalidData;
    return std::unexpected(std::move(malformed));
  }
  if (data->size() > asked) return io_fail(IoErrorKind::InvalidData, "The server returned more data than asked for");
  breaks_connection = false;
  return *data;
}

}  // namespace

IoResult<std::vector<SmbResponse>> exchange_on(ShareConnection& connection, std::vector<SmbRequest> requests,
                                               std::optional<Clock::duration> patience) {
  for (auto& r : requests) r.tree_id = connection.tree.tree_id;
  return under_exchange_lock<std::vector<SmbResponse>>(connection, [&](SmbClient& client) {
    return patience ? client.exchange_patiently(std::move(requests), Clock::now() + *patience, connection.timeout)
                    : client.exchange(std::move(requests), deadline_after(connection.timeout));
  });
}

IoResult<SmbResponse> single_exchange(ShareConnection& connection, SmbRequest request) {
  std::vector<SmbRequest> requests;
  requests.push_back(std::move(request));
  auto answers = exchange_on(connection, std::move(requests));
  if (!answers) return std::unexpected(answers.error());
  return std::move(answers->front());
}

std::unexpected<IoError> malformed_answer(ShareConnection& connection, IoError decoding_failure) {
  tear_down_connection(connection);
  decoding_failure.kind = IoErrorKind::InvalidData;
  return std::unexpected(std::move(decoding_failure));
}

std::pair<std::uint32_t, std::uint16_t> read_size(const SmbClient& client, std::size_t wanted) {
  Negotiated n = client.negotiated();
  if (n.dialect == 0) end_on_broken("connected SMB session is negotiated", "no dialect was negotiated");
  std::size_t unit = kPiece;
  if ((n.capabilities & kFilesCapLargeMtu) && n.dialect != 0x0202) {
    std::size_t credits = std::max<std::size_t>(1, client.credits());
    unit = kPiece * std::min<std::size_t>(credits, 65535);
  }
  std::size_t length = std::min({unit, static_cast<std::size_t>(n.max_read), wanted, kMaxRead});
  return {static_cast<std::uint32_t>(length), read_charge(static_cast<std::uint32_t>(length))};
}

IoResult<std::optional<IoError>> read_in_flight(ShareFile& file, std::uint64_t end, Bytes& out) {
  if (!file.open || !file.connection) end_on_broken("share file", "read from a closed share file");
  ShareConnection& connection = *file.connection;
  using Outcome = std::optional<IoError>;
  return under_exchange_lock<Outcome>(connection, [&](SmbClient& client) -> IoResult<Outcome> {
    // One size for the whole run: the credits the first READs take must not shrink the later ones.
    const std::uint32_t unit = read_size(client, kMaxRead).first;
    struct Flying {
      std::uint32_t length = 0;
      std::shared_ptr<SmbClient::Posted> posted;
    };
    std::deque<Flying> flying;
    std::uint64_t next = out.size();
    bool ended = false;
    Outcome refused;
    for (;;) {
      while (!ended && flying.size() < kReadsInFlight && next < end) {
        const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(unit, end - next));
        ReadRequest read;
        read.length = length;
        read.offset = next;
        read.file = file.file_id;
        read.minimum = 1;
        std::vector<SmbRequest> request;
        request.push_back(
            SmbRequest{command::Read, encode_read(read), connection.tree.tree_id, read_charge(length), false});
        flying.push_back(Flying{length, client.post(std::move(request))});
        next += length;
      }
      if (flying.empty()) return refused;
      const Flying read = std::move(flying.front());
      flying.pop_front();
      auto answers = client.collect(read.posted, deadline_after(connection.timeout));
      if (ended) continue;  // asked for past where the run ended: taken off the wire, not read
      if (!answers) return std::unexpected(answers.error());
      bool breaks_connection = false;
      auto data = read_answer_data(answers->front(), read.length, breaks_connection);
      if (!data && breaks_connection) return std::unexpected(data.error());
      if (!data) {
        ended = true;
        refused = data.error();
        continue;
      }
      try {
        out.insert(out.end(), data->begin(), data->end());
      } catch (const std::bad_alloc&) {
        ended = true;
        refused = IoError(IoErrorKind::OutOfMemory, "Cannot reserve memory for the file");
        continue;
      }
      if (data->size() < read.length) ended = true;  // the file ends here, or the server gave less
    }
  });
}

}  // namespace detail

IoResult<ByteSpan> smb_response_for(ShareConnection& connection, std::uint16_t expected, const SmbResponse& response) {
  if (response.header.command != expected) {
    tear_down_connection(connection);
    return io_fail(IoErrorKind::InvalidData, "The server answered another command");
  }
  if (response.header.status != status::Success) {
    return io_fail(IoError(status_kind(response.header.status), SmbStatusFailure{response.header.status, expected}));
  }
  return response.body();
}

void tear_down_connection(ShareConnection& connection) {
  std::shared_ptr<SmbClient> client;
  {
    std::lock_guard lock(connection.session.mutex);
    client.swap(connection.session.client);
  }
  if (client) client->close();
  client.reset();
  std::unique_ptr<Runtime> runtime;
  {
    std::lock_guard lock(connection.runtime.mutex);
    runtime.swap(connection.runtime.runtime);
  }
  runtime.reset();
}

// --- ShareFile ---

ShareFile::ShareFile(std::shared_ptr<ShareConnection> c, FileId id) : open(true), file_id(id), connection(std::move(c)) {}

ShareFile::ShareFile(ShareFile&& other) noexcept
    : open(std::exchange(other.open, false)),
      file_id(other.file_id),
      pending_writes(std::move(other.pending_writes)),
      pre_read(std::move(other.pre_read)),
      connection(std::move(other.connection)) {}

ShareFile& ShareFile::operator=(ShareFile&& other) noexcept {
  if (this != &other) {
    if (open && connection) (void)smb_close(*this);  // dropping an open file closes it; its failure is ignored
    open = std::exchange(other.open, false);
    file_id = other.file_id;
    pending_writes = std::move(other.pending_writes);
    pre_read = std::move(other.pre_read);
    connection = std::move(other.connection);
  }
  return *this;
}

ShareFile::~ShareFile() {
  // Dropping an open file closes it; a failure of that close is ignored.
  if (open && connection) (void)smb_close(*this);
}

// --- Paths and CREATE ---

IoResult<std::string> check_share_path(std::string_view path, bool allow_empty) {
  if (path.empty() && !allow_empty) return io_fail(IoErrorKind::InvalidInput, "The path is empty");
  if (path.find('\0') != std::string_view::npos) return io_fail(IoErrorKind::InvalidInput, "The path holds a zero byte");
  auto units = utf16_units(path);
  if (!units) return io_fail(IoErrorKind::InvalidInput, "The path is not valid UTF-8");
  if (*units >= kMaxPathUnits) return io_fail(IoErrorKind::InvalidInput, "The path is too long");
  std::string checked(path);
  std::replace(checked.begin(), checked.end(), '\\', '/');
  return checked;
}

IoResult<CreateParams> build_create_request(std::string_view path, std::uint32_t desired_access,
                                            std::uint32_t share_access, std::uint32_t disposition,
                                            std::uint32_t options) {
  auto checked = check_share_path(path, false);
  if (!checked) return std::unexpected(checked.error());
  CreateParams params;
  params.path = std::move(*checked);
  params.desired_access = desired_access;
  params.share_access = share_access;
  params.disposition = disposition;
  params.options = options;
  return params;
}

Bytes share_relative_name(std::string_view checked_path) {
  std::string name(checked_path);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::size_t first = name.find_first_not_of('/');
  name = first == std::string::npos ? std::string() : name.substr(first);
  std::replace(name.begin(), name.end(), '/', '\\');
  return utf16le(name).value_or(Bytes{});
}

namespace {
SmbRequest create_request(const CreateParams& params) {
  CreateRequest r;
  r.name = share_relative_name(params.path);
  r.desired_access = params.desired_access;
  r.share_access = params.share_access;
  r.disposition = params.disposition;
  r.options = params.options;
  return SmbRequest{command::Create, encode_create(r), 0, 1, false};
}
}  // namespace

IoResult<CreateResponse> smb_create(ShareConnection& connection, const CreateParams& params) {
  auto answer = detail::single_exchange(connection, create_request(params));
  if (!answer) return std::unexpected(answer.error());
  auto body = smb_response_for(connection, command::Create, *answer);
  if (!body) return std::unexpected(body.error());
  auto decoded = decode_create(*body);
  if (!decoded) return detail::malformed_answer(connection, decoded.error());
  return *decoded;
}

IoResult<void> smb_set_info(ShareConnection& connection, const SetInfoRequest& request) {
  auto answer = detail::single_exchange(
      connection, SmbRequest{command::SetInfo,
                             encode_set_info(request.file_id, request.info_type, request.info_class, request.buffer),
                             0, 1, false});
  if (!answer) return std::unexpected(answer.error());
  auto body = smb_response_for(connection, command::SetInfo, *answer);
  if (!body) return std::unexpected(body.error());
  if (auto decoded = decode_set_info(*body); !decoded) return detail::malformed_answer(connection, decoded.error());
  return {};
}

IoResult<void> smb_close(ShareFile& file) {
  if (!file.open) return {};
  file.open = false;
  if (!file.connection) return {};
  ShareConnection& connection = *file.connection;
  auto answer = detail::single_exchange(connection, SmbRequest{command::Close, encode_close(file.file_id), 0, 1, false});
  if (!answer) return std::unexpected(answer.error());
  auto body = smb_response_for(connection, command::Close, *answer);
  if (!body) {
    tear_down_connection(connection);
    return std::unexpected(body.error());
  }
  if (auto decoded = decode_close(*body); !decoded) return detail::malformed_answer(connection, decoded.error());
  return {};
}

IoResult<ShareFile> smb_open_file(ShareConnection& connection, std::string_view path, std::uint32_t desired_access,
                                  std::uint32_t share_access, std::uint32_t disposition, std::uint32_t options) {
  auto params = build_create_request(path, desired_access, share_access, disposition, options);
  if (!params) return std::unexpected(params.error());
  auto created = smb_create(connection, *params);
  if (!created) return std::unexpected(created.error());
  return ShareFile(connection.shared_from_this(), created->file_id);
}

IoResult<void> close_share_file(ShareFile file) { return smb_close(file); }

// --- Reading and writing ---

IoResult<std::size_t> smb_read_at(ShareFile& file, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return std::size_t{0};
  for (auto it = file.pre_read.begin(); it != file.pre_read.end(); ++it) {
    if (it->offset == offset && it->length == buffer.size()) {
      std::size_t count = std::min(it->bytes.size(), buffer.size());
      std::memcpy(buffer.data(), it->bytes.data(), count);
      file.pre_read.erase(it);
      return count;
    }
  }
  if (!file.open || !file.connection) end_on_broken("share file", "read from a closed share file");
  ShareConnection& connection = *file.connection;
  std::shared_ptr<SmbClient> client;
  {
    std::lock_guard lock(connection.session.mutex);
    client = connection.session.client;
  }
  if (!client) return io_fail(IoErrorKind::NotConnected);
  auto [length, charge] = detail::read_size(*client, buffer.size());
  ReadRequest read;
  read.length = length;
  read.offset = offset;
  read.file = file.file_id;
  read.minimum = 1;
  auto answer = detail::single_exchange(connection, SmbRequest{command::Read, encode_read(read), 0, charge, false});
  if (!answer) return std::unexpected(answer.error());
  bool breaks_connection = false;
  auto data = detail::read_answer_data(*answer, length, breaks_connection);
  if (!data) {
    if (breaks_connection) tear_down_connection(connection);
    return std::unexpected(data.error());
  }
  if (!data->empty()) std::memcpy(buffer.data(), data->data(), data->size());
  return data->size();
}

void queue_share_write(ShareFile& file, std::uint64_t offset, ByteSpan bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    auto piece = bytes.subspan(at, std::min(kPiece, bytes.size() - at));
    file.pending_writes.push_back(PendingWrite{offset + at, Bytes(piece.begin(), piece.end())});
  }
}

IoResult<void> smb_flush_writes(ShareFile& file) {
  if (!file.open || !file.connection) end_on_broken("share file", "flush of a closed share file");
  ShareConnection& connection = *file.connection;
  std::vector<PendingWrite> writes;
  writes.swap(file.pending_writes);
  std::vector<CompoundRequest> all;
  all.reserve(writes.size() + 1);
  for (const auto& w : writes) {
    all.push_back(CompoundRequest{command::Write, encode_write(file.file_id, w.offset, w.bytes), 1});
  }
  all.push_back(CompoundRequest{command::Flush, encode_flush(file.file_id), 1});
  std::size_t next = 0;
  while (next < all.size()) {
    std::size_t count = std::min<std::size_t>(16, all.size() - next);
    std::vector<CompoundRequest> chunk(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(next)),
                                       std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(next + count)));
    auto entries = smb_compound(connection, std::move(chunk));
    if (!entries) return std::unexpected(entries.error());
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t at = next + i;
      if (i >= entries->size()) return io_fail(IoErrorKind::InvalidData, "The server left a write unanswered");
      auto& entry = (*entries)[i];
      if (!entry) return std::unexpected(entry.error());
      if (at < writes.size()) {
        auto written = decode_write(*entry);
        if (!written) return detail::malformed_answer(connection, written.error());
        if (*written < writes[at].bytes.size()) return io_fail(IoErrorKind::WriteZero);
        if (*written > writes[at].bytes.size()) {
          return io_fail(IoErrorKind::InvalidData, "The server wrote more than it was given");
        }
      } else if (auto flushed = decode_reserved4(*entry, "FLUSH"); !flushed) {
        return detail::malformed_answer(connection, flushed.error());
      }
    }
    next += count;
  }
  return {};
}

// --- Whole-file operations ---

IoResult<void> read_file_rest(ShareFile& file, std::uint64_t planned, std::uint64_t most, Bytes& out) {
  const std::uint64_t cap = most == std::numeric_limits<std::uint64_t>::max() ? most : most + 1;
  std::uint64_t end = std::min(planned, cap);
  for (;;) {
    const std::uint64_t before = out.size();
    if (before >= cap) return {};
    // Past the plan, one more stretch shows whether the file ends there or goes on.
    if (end <= before) end = before + std::min<std::uint64_t>(cap - before, kMaxRead * kReadsInFlight);
    auto run = detail::read_in_flight(file, end, out);
    if (!run) return std::unexpected(run.error());
    if (*run) return std::unexpected(std::move(**run));
    if (out.size() == before) return {};
  }
}

IoResult<Bytes> smb_read_file_limited(ShareConnection& connection, std::string_view path, std::uint64_t limit) {
  auto params = build_create_request(path, access::GenericRead, share_access::Read, disposition::Open,
                                     create_option::NonDirectoryFile);
  if (!params) return std::unexpected(params.error());
  auto created = smb_create(connection, *params);
  if (!created) return std::unexpected(created.error());
  ShareFile file(connection.shared_from_this(), created->file_id);
  // A file the server already says is too long is refused before a byte of it is read; the size it
  // states plans the reads.
  if (created->end_of_file > limit) return io_fail(IoErrorKind::FileTooLarge);
  Bytes out;
  // Room for the size the open reports, so the buffer is not copied as it grows: address space only,
  // which the bytes fill as they arrive. Without room for it the buffer grows as they come.
  try {
    out.reserve(static_cast<std::size_t>(created->end_of_file));
  } catch (const std::bad_alloc&) {
  }
  if (auto read = read_file_rest(file, created->end_of_file, limit, out); !read) return std::unexpected(read.error());
  if (out.size() > limit) return io_fail(IoErrorKind::FileTooLarge);
  if (auto closed = close_share_file(std::move(file)); !closed) return std::unexpected(closed.error());
  return out;
}

IoResult<FetchedHeader> smb_fetch_header(ShareConnection& connection, std::string_view path) {
  auto params = build_create_request(path, access::GenericRead, share_access::All, disposition::Open,
                                     create_option::NonDirectoryFile);
  if (!params) return std::unexpected(params.error());
  ReadRequest read;
  read.length = 1024;
  read.file = kRelatedFileId;
  std::vector<CompoundRequest> requests;
  requests.push_back(CompoundRequest{command::Create, create_request(*params).body, 1});
  requests.push_back(CompoundRequest{command::Read, encode_read(read), 1});
  requests.push_back(CompoundRequest{command::Close, encode_close(kRelatedFileId), 1});
  auto entries = smb_compound(connection, std::move(requests));
  if (!entries) return std::unexpected(entries.error());
  if (entries->size() != 3) return io_fail(IoErrorKind::InvalidData, "The server did not answer all three requests");
  auto& created = (*entries)[0];
  auto& data = (*entries)[1];
  auto& closed = (*entries)[2];
  if (!created) return std::unexpected(created.error());
  auto create = decode_create(*created);
  if (!create) return detail::malformed_answer(connection, create.error());
  if (!closed) tear_down_connection(connection);
  if (!data) return std::unexpected(data.error());
  auto bytes = decode_read(*data);
  if (!bytes) return detail::malformed_answer(connection, bytes.error());
  if (!closed) return std::unexpected(closed.error());
  if (auto decoded = decode_close(*closed); !decoded) return detail::malformed_answer(connection, decoded.error());
  if (bytes->size() != 1024) return io_fail(IoErrorKind::UnexpectedEof);
  return FetchedHeader{Bytes(bytes->begin(), bytes->end()), create->end_of_file};
}

IoResult<bool> smb_path_exists(ShareConnection& connection, std::string_view path) {
  auto params = build_create_request(path, access::ReadAttributes, share_access::All, disposition::Open, 0);
  if (!params) return std::unexpected(params.error());
  std::vector<CompoundRequest> requests;
  requests.push_back(CompoundRequest{command::Create, create_request(*params).body, 1});
  requests.push_back(CompoundRequest{command::Close, encode_close(kRelatedFileId), 1});
  auto entries = smb_compound(connection, std::move(requests));
  if (!entries) return std::unexpected(entries.error());
  if (entries->size() != 2) return io_fail(IoErrorKind::InvalidData, "The server did not answer both requests");
  auto& created = (*entries)[0];
  auto& closed = (*entries)[1];
  if (!created) {
    if (created.error().kind == IoErrorKind::NotFound) return false;
    return std::unexpected(created.error());
  }
  if (auto create = decode_create(*created); !create) return detail::malformed_answer(connection, create.error());
  if (!closed) {
    tear_down_connection(connection);
    return std::unexpected(closed.error());
  }
  if (auto decoded = decode_close(*closed); !decoded) return detail::malformed_answer(connection, decoded.error());
  return true;
}

IoResult<void> smb_create_file(ShareConnection& connection, std::string_view path, ByteSpan bytes) {
  auto file = smb_open_file(connection, path, access::GenericRead | access::GenericWrite, share_access::None,
                            disposition::Create, create_option::NonDirectoryFile);
  if (!file) {
    IoError refused = file.error();
    // A folder holding the name takes it as a file would: the server says only that it is a folder.
    if (refused.kind == IoErrorKind::IsADirectory) refused.kind = IoErrorKind::AlreadyExists;
    return std::unexpected(std::move(refused));
  }
  queue_share_write(*file, 0, bytes);
  if (auto flushed = smb_flush_writes(*file); !flushed) return std::unexpected(flushed.error());
  return close_share_file(std::move(*file));
}

IoResult<void> smb_set_hidden(ShareConnection& connection, std::string_view path) {
  auto file = smb_open_file(connection, path, access::ReadAttributes | access::WriteAttributes, share_access::All,
                            disposition::Open, 0);
  if (!file) return std::unexpected(file.error());
  auto answer = detail::single_exchange(
      connection, SmbRequest{command::QueryInfo, encode_query_info(file->file_id, 1, 4, 40), 0, 1, false});
  if (!answer) return std::unexpected(answer.error());
  auto body = smb_response_for(connection, command::QueryInfo, *answer);
  if (!body) return std::unexpected(body.error());
  auto info = decode_output_buffer(*body, "QUERY_INFO");
  if (!info) return detail::malformed_answer(connection, info.error());
  if (info->size() < 36) return io_fail(IoErrorKind::InvalidData, "The server's basic information is too short");
  std::uint32_t attributes = get32(info->data() + 32) | attribute::Hidden;
  SetInfoRequest set;
  set.file_id = file->file_id;
  set.info_type = 1;
  set.info_class = 4;
  set.buffer.assign(40, 0);
  for (int i = 0; i < 4; ++i) set.buffer[32 + i] = static_cast<std::uint8_t>(attributes >> (8 * i));
  if (auto r = smb_set_info(connection, set); !r) return r;
  return close_share_file(std::move(*file));
}

IoResult<void> smb_rename(ShareConnection& connection, std::string_view path, std::string_view new_name,
                          bool replace) {
  if (new_name.empty()) return io_fail(IoErrorKind::InvalidInput, "The new name is empty");
  if (new_name.find('\0') != std::string_view::npos) {
    return io_fail(IoErrorKind::InvalidInput, "The new name holds a zero byte");
  }
  std::string target(new_name);
  std::replace(target.begin(), target.end(), '/', '\\');
  auto name = utf16le(target);
  if (!name) return io_fail(IoErrorKind::InvalidInput, "The new name is not valid UTF-8");
  auto file = smb_open_file(connection, path, access::GenericRead | access::Delete, share_access::All,
                            disposition::Open, 0);
  if (!file) return std::unexpected(file.error());
  SetInfoRequest set;
  set.file_id = file->file_id;
  set.info_type = 1;
  set.info_class = 10;
  // The rename record: ReplaceIfExists, then reserved bytes and the root directory up to offset 16.
  set.buffer.assign(16, 0);
  set.buffer[0] = replace ? 1 : 0;
  put32(set.buffer, static_cast<std::uint32_t>(name->size()));
  set.buffer.insert(set.buffer.end(), name->begin(), name->end());
  if (auto r = smb_set_info(connection, set); !r) return r;
  return close_share_file(std::move(*file));
}

}  // namespace notebook::smb
