// Folder listings and change subscriptions on a share; the structures are described in listing.hpp.
#include "notebook/smb/listing.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

#include "notebook/smb/files.hpp"

namespace notebook::smb {
namespace {

constexpr std::uint32_t kListDirectory = 0x1;

// The share root is the empty path.
IoResult<CreateParams> folder_params(std::string_view path, std::uint32_t desired_access) {
  auto checked = check_share_path(path, true);
  if (!checked) return std::unexpected(checked.error());
  CreateParams params;
  params.path = std::move(*checked);
  params.desired_access = desired_access;
  params.share_access = share_access::All;
  params.disposition = disposition::Open;
  params.options = create_option::DirectoryFile;
  return params;
}

std::unexpected<IoError> bad_listing(const char* what) { return io_fail(IoErrorKind::InvalidData, what); }

bool is_dot(const std::string& name) { return name == "." || name == ".."; }

}  // namespace

IoResult<std::vector<ShareEntry>> parse_directory_entries(ByteSpan buffer) {
  if (buffer.size() > 65536) return bad_listing("The directory listing is too long");
  if (buffer.size() < 64) return bad_listing("The directory listing holds no entry");
  std::vector<ShareEntry> entries;
  std::size_t at = 0;
  for (;;) {
    std::size_t remaining = buffer.size() - at;
    const std::uint8_t* e = buffer.data() + at;
    std::uint32_t next = get32(e);
    std::uint32_t name_length = get32(e + 60);
    if (name_length == 0 || name_length % 2 != 0 || name_length > remaining - 64) {
      return bad_listing("A directory entry's name length is malformed");
    }
    if (next == 0) {
      if (remaining - 64 - name_length > 7) return bad_listing("Bytes follow the last directory entry");
    } else if (next >= remaining || next % 8 != 0 || next < 64 + name_length || remaining - next < 64) {
      return bad_listing("A directory entry's next offset is malformed");
    }
    auto name = from_utf16le(ByteSpan(e + 64, name_length));
    if (!name) return bad_listing("A directory entry's name is not valid UTF-16");
    if (name->find_first_of(std::string_view("\0/\\", 3)) != std::string::npos) {
      return bad_listing("A directory entry's name holds a separator or a zero character");
    }
    auto size = static_cast<std::int64_t>(get64(e + 40));
    if (size < 0) return bad_listing("A directory entry's size is negative");
    entries.push_back(ShareEntry{std::move(*name), static_cast<std::uint64_t>(size), get64(e + 24), get32(e + 56)});
    if (next == 0) break;
    at += next;
  }
  return entries;
}

IoResult<std::vector<ShareEntry>> smb_list_directory(ShareConnection& connection, std::string_view path,
                                                     std::uint64_t limit) {
  auto params = folder_params(path, access::GenericRead);
  if (!params) return std::unexpected(params.error());
  auto created = smb_create(connection, *params);
  if (!created) return std::unexpected(created.error());
  ShareFile folder(connection.shared_from_this(), created->file_id);
  std::uint32_t output_length = 65536;
  {
    std::lock_guard lock(connection.session.mutex);
    if (connection.session.client) {
      output_length = std::min<std::uint32_t>(connection.session.client->negotiated().max_transact, 65536);
    }
  }
  static const Bytes kPattern = *utf16le("*");
  std::map<std::string, ShareEntry> found;
  std::uint64_t names = 0;
  for (;;) {
    std::uint8_t flags = found.empty() ? 0x01 : 0x00;
    auto answer = detail::single_exchange(
        connection, SmbRequest{command::QueryDirectory,
                               encode_query_directory(folder.file_id, 1, flags, kPattern, output_length), 0, 1, false});
    if (!answer) return std::unexpected(answer.error());
    auto body = smb_response_for(connection, command::QueryDirectory, *answer);
    if (!body) {
      const SmbStatusFailure* s = body.error().status_failure();
      if (s && (s->status == status::NoMoreFiles || (s->status == status::NoSuchFile && found.empty()))) break;
      return std::unexpected(body.error());
    }
    auto buffer = decode_output_buffer(*body, "QUERY_DIRECTORY");
    if (!buffer) return detail::malformed_answer(connection, buffer.error());
    auto entries = parse_directory_entries(*buffer);
    if (!entries) return std::unexpected(entries.error());
    for (auto& entry : *entries) {
      std::string name = entry.name;
      bool dot = is_dot(name);
      if (!found.emplace(name, std::move(entry)).second) {
        return io_fail(IoErrorKind::ResourceBusy, "The server listed a name twice");
      }
      if (!dot && ++names > limit) return io_fail(IoErrorKind::FileTooLarge);
    }
  }
  if (auto closed = close_share_file(std::move(folder)); !closed) return std::unexpected(closed.error());
  std::vector<ShareEntry> out;
  out.reserve(found.size());
  for (auto& [name, entry] : found) {
    if (!is_dot(name)) out.push_back(std::move(entry));
  }
  return out;
}

IoResult<ShareChanges> parse_change_notifications(ByteSpan buffer) {
  ShareChanges changes;
  if (buffer.empty()) {
    changes.overflow = true;
    return changes;
  }
  std::size_t at = 0;
  for (;;) {
    if (buffer.size() - at < 12) return bad_listing("A change notification is malformed");
    const std::uint8_t* e = buffer.data() + at;
    std::uint32_t next = get32(e);
    std::uint32_t length = get32(e + 8);
    if (length % 2 != 0 || length > buffer.size() - at - 12) return bad_listing("A change notification is malformed");
    auto name = from_utf16le(ByteSpan(e + 12, length));
    if (!name) return bad_listing("A changed name is not valid UTF-16");
    std::replace(name->begin(), name->end(), '\\', '/');
    changes.paths.push_back(std::move(*name));
    if (next == 0) break;
    if (next % 4 != 0 || next < 12 + length || next >= buffer.size() - at) {
      return bad_listing("A change notification is malformed");
    }
    at += next;
  }
  return changes;
}

// --- Change subscriptions ---

namespace {

// A subscription that failed before it was armed for any other reason: time-outs and lost sessions keep
// their kinds, the rest is Other with the client's own account of it.
IoError failed_subscription(IoError error) {
  if (error.kind == IoErrorKind::TimedOut || error.kind == IoErrorKind::NotConnected) return error;
  if (std::holds_alternative<std::monostate>(error.payload)) error.payload = to_string(error);
  error.kind = IoErrorKind::Other;
  return error;
}

}  // namespace

IoError refused_subscription(std::uint32_t s) {
  const SmbStatusFailure failure{s, command::ChangeNotify};
  switch (s) {
    // Samba with change notification turned off answers NOT_IMPLEMENTED; it is no fault of the share.
    case status::InvalidDeviceRequest:
    case status::NotSupported:
    case status::NotImplemented: return IoError(IoErrorKind::Unsupported, failure);
    case status::ObjectNameNotFound: return IoError(IoErrorKind::NotFound, failure);
    default: return IoError(IoErrorKind::Other, failure);
  }
}

struct ShareWatch::State : std::enable_shared_from_this<ShareWatch::State> {
  std::shared_ptr<SmbClient> client;
  std::uint32_t tree_id = 0;
  FileId folder{};
  bool whole_tree = false;
  std::uint32_t filter = 0;
  std::function<void(ShareChanges)> changed;
  std::function<void(IoError)> ended;
  std::mutex mutex;
  bool stopped = false;  // dropped by its owner, or ended
  // Set when smb_watch_directory hands the watch out; a failure before that is the start's own and is
  // kept in `refused` instead of being reported through `ended`.
  bool started = false;
  std::optional<IoError> refused;
  Signal armed;  // the first request is pending at the server, or was answered

  SmbRequest request() const {
    return SmbRequest{command::ChangeNotify,
                      encode_change_notify(folder, whole_tree ? 1 : 0, 65536, filter), tree_id, 1, false};
  }

  void arm() {
    std::vector<SmbRequest> requests;
    requests.push_back(request());
    std::weak_ptr<State> weak = shared_from_this();
    client->start(std::move(requests),
                  SmbClient::Callbacks{[weak](std::size_t) {
                                         if (auto self = weak.lock()) self->armed.raise();
                                       },
                                       [weak](IoResult<std::vector<SmbResponse>> answers) {
                                         if (auto self = weak.lock()) self->answered(std::move(answers));
                                       }});
  }

  // Nothing waits for the answer; closing the folder also completes a request still pending.
  void close_folder() {
    std::vector<SmbRequest> close;
    close.push_back(SmbRequest{command::Close, encode_close(folder), tree_id, 1, false});
    client->start(std::move(close), SmbClient::Callbacks{});
  }

  // `folder_open`: the server answered, so the folder's handle is still open there and is closed here;
  // after a failed exchange the connection is gone and the handle with it.
  void fail(IoError error, bool folder_open) {
    std::function<void(IoError)> call;
    // Whatever the callback holds (its owner, weakly) goes with the subscription, not with the watch.
    std::function<void(ShareChanges)> dropped;
    {
      std::lock_guard lock(mutex);
      if (stopped) return;
      stopped = true;
      dropped = std::move(changed);
      if (started) {
        call = std::move(ended);
      } else {
        refused = std::move(error);
      }
    }
    // Raised only once the failure is recorded, so the starter cannot take an answered refusal for an
    // armed subscription.
    armed.raise();
    if (folder_open) close_folder();
    if (call) call(IoError(IoErrorKind::NotConnected, "The change subscription ended"));
  }

  void answered(IoResult<std::vector<SmbResponse>> answers) {
    if (!answers) return fail(failed_subscription(std::move(answers.error())), false);
    if (answers->empty()) return fail(IoError(IoErrorKind::Other, "The change notification went unanswered"), false);
    const SmbResponse& a = answers->front();
    if (a.header.command != command::ChangeNotify) {
      return fail(IoError(IoErrorKind::Other, "The server answered another command"), true);
    }
    ShareChanges changes;
    if (a.header.status == status::NotifyEnumDir) {
      changes.overflow = true;
    } else if (a.header.status == status::Success) {
      auto buffer = decode_output_buffer(a.body(), "CHANGE_NOTIFY");
      if (!buffer) return fail(failed_subscription(std::move(buffer.error())), true);
      auto parsed = parse_change_notifications(*buffer);
      if (!parsed) return fail(failed_subscription(std::move(parsed.error())), true);
      changes = std::move(*parsed);
    } else {
      // The folder was closed, the request cancelled, or the server refused the subscription.
      return fail(refused_subscription(a.header.status), true);
    }
    {
      std::lock_guard lock(mutex);
      if (stopped) return;
    }
    armed.raise();
    if (changed) changed(std::move(changes));
    arm();
  }
};

ShareWatch::ShareWatch(std::shared_ptr<State> state) : state_(std::move(state)) {}

ShareWatch::~ShareWatch() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
  }
  state_->close_folder();
}

IoResult<std::unique_ptr<ShareWatch>> smb_watch_directory(ShareConnection& connection, std::string_view path,
                                                          bool whole_tree, std::uint32_t filter,
                                                          std::function<void(ShareChanges)> changed,
                                                          std::function<void(IoError)> ended) {
  if (inside_runtime()) return io_fail(IoErrorKind::InvalidInput, "Share operations are not run on a runtime thread");
  auto params = folder_params(path, kListDirectory);
  if (!params) return std::unexpected(params.error());
  auto created = smb_create(connection, *params);
  if (!created) return std::unexpected(created.error());
  std::shared_ptr<SmbClient> client;
  {
    std::lock_guard lock(connection.session.mutex);
    client = connection.session.client;
  }
  if (!client) return io_fail(IoErrorKind::NotConnected);
  auto state = std::make_shared<ShareWatch::State>();
  state->client = client;
  state->tree_id = connection.tree.tree_id;
  state->folder = created->file_id;
  state->whole_tree = whole_tree;
  state->filter = filter;
  state->changed = std::move(changed);
  state->ended = std::move(ended);
  auto watch = std::make_unique<ShareWatch>(state);
  bool armed = false;
  {
    std::lock_guard lock(connection.runtime.mutex);
    if (!connection.runtime.runtime) return io_fail(IoErrorKind::NotConnected);
    state->arm();
    armed = connection.runtime.runtime->wait(state->armed, deadline_after(connection.timeout));
  }
  if (!armed) {
    watch.reset();
    tear_down_connection(connection);
    return io_fail(IoErrorKind::TimedOut);
  }
  {
    std::lock_guard lock(state->mutex);
    if (state->refused) return std::unexpected(std::move(*state->refused));
    if (state->stopped) return io_fail(IoErrorKind::NotConnected, "The change subscription ended");
    state->started = true;
  }
  return watch;
}

}  // namespace notebook::smb
