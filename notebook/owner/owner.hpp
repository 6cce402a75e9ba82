// The section owner: one thread per open section that holds the working section (the cached base with
// every queued edit applied), applies and queues new edits, answers questions about pages from it, seals
// the open batch for publication, and hands its role to a successor thread when the cache must be rebased
// onto a changed section file.
//
// What stays true:
// - Every other thread reaches the owner only through `SectionJob` values sent on the section's one job
//   channel (first in, first out across all senders). A job that expects an answer carries a one-shot
//   reply; the requesting functions wrap the sending end of a one-slot channel in it, so a reply dropped
//   without an answer disconnects its requester, who then fails with "The section thread stopped".
// - At any moment exactly one thread holds the job channel's receiving end: the first owner, or the
//   successor it handed over to. Every owner thread is registered in `SectionShared` and joined by
//   `stop_section_owner`, which must not run on an owner thread of the same section.
// - The cache connection is reached only through the cache-owner mutex (`lock_cache_connection`), taken
//   by the owner while it loads or writes, by the synchronization pass for each of its steps and by the
//   few direct readers below. The registry, worker-slot and jobs mutexes are held for one push, take or
//   send, never together with another.
// - A guard of the cache-owner mutex dropped while an exception unwinds through its holder poisons that
//   mutex for good: the connection may be in the middle of a transaction, so every later lock fails with
//   "Cache owner panicked" and the section must be opened again. An exception that escapes an owner
//   thread's work ends that thread only: what it held is dropped (its requesters see "The section thread
//   stopped"; before its start-up answer, `open_cache` sees "The section thread panicked").
// - Requests are served in bursts: a request, the rest of the carried-over ones, then whatever the channel
//   gives without waiting. Edits applied one after another are written in one transaction at the end of
//   their burst or before the next job of another kind, whichever comes first, and a `Flush` or `Seal`
//   waits for the rest of its burst. While a successor rebases, the owner answers only
//   the six page queries and defers everything else to whoever owns the section after the hand-over.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "notebook/cache/queue.hpp"
#include "notebook/cache/recovery.hpp"
#include "notebook/cache/schema.hpp"
#include "notebook/errors/notebook_error.hpp"
#include "notebook/owner/channel.hpp"
#include "notebook/owner/poison.hpp"
#include "notebook/owner/runs.hpp"
#include "notebook/owner/set_aside.hpp"
#include "notebook/owner/shown.hpp"
#include "notebook/owner/typing.hpp"
#include "notebook/sqlite/sqlite.hpp"
#include "onestore/page/op/edit.hpp"
#include "onestore/page/open.hpp"
#include "onestore/page/page.hpp"
#include "onestore/read/header.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/versions/versions.hpp"
#include "onestore/support/identity.hpp"

namespace notebook {

inline constexpr const char* kSectionThreadStopped = "The section thread stopped";
inline constexpr const char* kSectionThreadPanicked = "The section thread panicked";
inline constexpr const char* kCacheOwnerPanicked = "Cache owner panicked";
inline constexpr const char* kQueueNotWritten = "The queue could not be written";

struct WorkerShared;
struct SectionShared;

// What a rebase answers: the changed object spaces, ascending, and the edits it set aside, if any.
struct RebaseReply {
  std::vector<onestore::ExGuid> changed;
  std::optional<SetAside> set_aside;
  friend bool operator==(const RebaseReply&, const RebaseReply&) = default;
};

// A one-shot answer: called at most once; dropped without a call, it disconnects its requester.
template <class T>
class Reply {
 public:
  using Answer = NotebookResult<T>;
  Reply() = default;
  template <class F>
    requires std::is_invocable_v<F&, Answer>
  explicit Reply(F fn) : fn_(std::move(fn)) {}
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept = default;

  explicit operator bool() const { return static_cast<bool>(fn_); }
  // Delivers the answer and gives the callable up.
  void operator()(Answer answer) {
    auto fn = std::move(fn_);
    fn_ = nullptr;
    if (fn) fn(std::move(answer));
  }

 private:
  std::move_only_function<void(Answer)> fn_;
};

// What a successor receives when it takes the owner role over; defined below the jobs.
struct Takeover;

namespace section_job {
struct SubmitEdit {
  std::string author;
  onestore::Edit edit;
  Reply<std::int64_t> reply;
  std::set<std::size_t> started_carets = {};  // told by the owner as it takes the edit (typing.hpp)
  std::optional<ShownPage> shown = {};        // the page the edit was made against, when a window made it
};
// Edits queued together or not at all: each applied in its order, then all written in one transaction;
// the first refused or unwritten one leaves none of them queued. Their queued ids are not read.
struct SubmitEdits {
  std::vector<QueuedEdit> edits;
  Reply<std::vector<std::int64_t>> reply;
};
struct PageModel {
  onestore::ExGuid page;
  Reply<onestore::Page> reply;
};
// The page model with the time the page last changed.
struct DatedPageModel {
  onestore::ExGuid page;
  Reply<onestore::DatedPage> reply;
};
struct ListPages {
  Reply<std::vector<onestore::PageListEntry>> reply;
};
struct ListPagesWithMetadata {
  Reply<std::vector<onestore::PageConflicts>> reply;
};
struct PageVersions {
  Reply<std::vector<onestore::PageVersions>> reply;
};
struct VersionPageModel {
  onestore::ExGuid page;
  onestore::ExGuid version;
  Reply<onestore::Page> reply;
};
struct Flush {
  Reply<void> reply;
};
struct Seal {
  Reply<std::optional<SealedBatch>> reply;
};
struct Rebase {
  std::optional<std::vector<std::uint8_t>> image;
  Reply<RebaseReply> reply;
};
// A successor asks the owner for its receiving end (internal).
struct HandOver {
  SlotSender<Takeover> takeover;
};
// A successor failed before taking over (internal).
struct HandOverCancelled {};
}  // namespace section_job

// The thirteen kinds, in this order.
using SectionJob = std::variant<section_job::SubmitEdit, section_job::SubmitEdits, section_job::PageModel,
                                section_job::ListPages, section_job::ListPagesWithMetadata, section_job::PageVersions,
                                section_job::VersionPageModel, section_job::Flush, section_job::Seal,
                                section_job::Rebase, section_job::HandOver, section_job::HandOverCancelled,
                                section_job::DatedPageModel>;

using JobSender = FifoSender<SectionJob>;
using JobReceiver = FifoReceiver<SectionJob>;

struct Takeover {
  JobReceiver jobs;
  std::deque<SectionJob> still_to_do;
};

// The successor's own work before it takes over: given the request's image bytes (or none), it returns
// its reply, or the failure its requester is answered with. It takes the cache-owner mutex itself around
// its cache steps.
using SuccessorBody = std::function<NotebookResult<RebaseReply>(SectionShared&, std::optional<std::vector<std::uint8_t>>)>;

// The synchronization pass's own lock, held for a whole pass and taken without waiting.
struct SyncOwnerLock {
  std::mutex mutex;
  bool poisoned = false;
};

// The cache connection behind the cache-owner mutex.
struct CacheOwner {
  std::mutex mutex;
  bool poisoned = false;
  Connection connection;
};

struct SectionShared {
  SectionShared(Connection connection, std::optional<SectionKey> section_key, SuccessorBody body);
  SectionShared(const SectionShared&) = delete;
  SectionShared& operator=(const SectionShared&) = delete;
  // Detaches what was never joined (an owner thread may hold the last reference itself).
  ~SectionShared();

  std::mutex registry_mutex;
  std::vector<std::thread> registry;  // every owner thread started, first owner and successors
  // Empty until the synchronization engine registers its worker; a leaf lock.
  Poisonable<std::weak_ptr<WorkerShared>> sync_worker;
  const std::optional<SectionKey> key;
  CacheOwner cache_owner;
  std::mutex jobs_mutex;
  std::optional<JobSender> jobs;  // absent once the section is stopped
  SyncOwnerLock sync_owner;
  const SuccessorBody successor;
  ConflictRuns conflict_runs;  // a leaf lock
  Typing typing;               // a leaf lock
};

// The handle of an open section's cache. The two numbers start at zero; their use lies with the handle's
// holders.
// A 64-bit number behind a mutex of its own; a copy takes the value, never the mutex.
class GuardedNumber {
 public:
  GuardedNumber() = default;
  GuardedNumber(const GuardedNumber& other) : value_(other.get()) {}
  GuardedNumber& operator=(const GuardedNumber& other) {
    set(other.get());
    return *this;
  }
  std::uint64_t get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(std::uint64_t value) {
    std::lock_guard lock(mutex_);
    value_ = value;
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t value_ = 0;
};

struct SectionCache {
  std::shared_ptr<SectionShared> shared;
  std::uint64_t first = 0;
  GuardedNumber second;
  onestore::ExGuid root;
};

// The cache connection, held under the cache-owner mutex while the lock lives.
class CacheConnectionLock {
 public:
  CacheConnectionLock(CacheConnectionLock&& other) noexcept;
  CacheConnectionLock& operator=(CacheConnectionLock&&) = delete;
  CacheConnectionLock(const CacheConnectionLock&) = delete;
  CacheConnectionLock& operator=(const CacheConnectionLock&) = delete;
  ~CacheConnectionLock();

  Connection& db() { return owner_->connection; }

 private:
  friend NotebookResult<CacheConnectionLock> lock_cache_owner_mutex(CacheOwner& owner);
  CacheConnectionLock(CacheOwner& owner, std::unique_lock<std::mutex> lock);

  CacheOwner* owner_;
  std::unique_lock<std::mutex> lock_;
  int unwinding_;  // exceptions in flight when the lock was taken
};

// Waits for the mutex; a poisoned one is Io Other "Cache owner panicked".
NotebookResult<CacheConnectionLock> lock_cache_owner_mutex(CacheOwner& owner);
NotebookResult<CacheConnectionLock> lock_cache_connection(const SectionCache& cache);

// Sends one job, holding the jobs mutex while it enqueues. A stopped section or a gone receiver drops the
// job (and its reply) and fails with Io Other "The section thread stopped".
NotebookResult<void> send_to_section_owner(SectionShared& shared, SectionJob job);

// The requesting functions: each sends one job and waits for its answer on the caller's thread.
NotebookResult<onestore::Page> query_section_object(const SectionCache& cache, const onestore::ExGuid& page);
NotebookResult<onestore::DatedPage> query_dated_section_object(const SectionCache& cache, const onestore::ExGuid& page);
NotebookResult<std::vector<onestore::PageListEntry>> query_section_state(const SectionCache& cache);
NotebookResult<std::vector<onestore::PageConflicts>> query_section_metadata(const SectionCache& cache);
NotebookResult<std::vector<onestore::PageVersions>> query_section_versions(const SectionCache& cache);
NotebookResult<onestore::Page> query_section_pair(const SectionCache& cache, const onestore::ExGuid& page,
                                                  const onestore::ExGuid& version);
// An edit handed to the owner whose answer is taken later (send_section_edit): the new edit's id once it is written into the
// open batch, or why it was not. Jobs sent after it are served after it (the channel's order), so a
// later edit or query of the same sender sees it applied.
class PostedEdit {
 public:
  explicit PostedEdit(SlotReceiver<NotebookResult<std::int64_t>> answer);
  PostedEdit(PostedEdit&&) noexcept = default;
  PostedEdit& operator=(PostedEdit&&) noexcept = default;

  // Whether the answer has come (or the owner went without one): wait() then returns at once.
  [[nodiscard]] bool answered() const;
  // The answer, waiting for it; an owner that stopped first is "The section thread stopped".
  [[nodiscard]] NotebookResult<std::int64_t> wait();

 private:
  std::unique_ptr<SlotReceiver<NotebookResult<std::int64_t>>> answer_;
};
// Sends the edit and returns at once; `answered`, when given, is called on the owner's thread right
// after the answer is there. An edit made against a page shown has its positions carried onto the
// page as the owner holds it (shown.hpp).
NotebookResult<PostedEdit> send_section_edit(const SectionCache& cache, std::string_view author, onestore::Edit edit,
                                             std::optional<ShownPage> shown, std::function<void()> answered);
// The same, waiting for the answer.
NotebookResult<std::int64_t> submit_section_edit(const SectionCache& cache, std::string_view author, onestore::Edit edit,
                                                 std::optional<ShownPage> shown = std::nullopt);
// Queues the edits, each under its own author, all or none; the new ids in the edits' order.
NotebookResult<std::vector<std::int64_t>> submit_section_edits(const SectionCache& cache,
                                                               std::vector<QueuedEdit> edits);
NotebookResult<void> query_section_flush(const SectionCache& cache);
// Sends Seal and waits: none when nothing was sealed.
NotebookResult<std::optional<SealedBatch>> request_section_publication_state(const SectionCache& cache);
// Sends Rebase with the file's bytes (or none) and waits for the reply.
NotebookResult<RebaseReply> post_to_section_thread(const SectionCache& cache,
                                                   std::optional<std::vector<std::uint8_t>> image);
// Sends SubmitEdit with the caller's reply and returns at once with the result of the send.
NotebookResult<void> post_section_edit(SectionShared& shared, std::string_view author, onestore::Edit edit,
                                       Reply<std::int64_t> reply);

// Direct readers, under the cache-owner mutex.
// A flush first, then the image of the section with every queued edit.
NotebookResult<std::vector<std::uint8_t>> read_working_section_image(const SectionCache& cache);
NotebookResult<std::vector<QueuedEdit>> read_section_queue(const SectionCache& cache);
// No base image: InvalidData "The cache has no base image"; a header that does not parse: Document.
NotebookResult<onestore::StoreHeader> read_section_base_header(const SectionCache& cache);
NotebookResult<CacheStatistics> read_cache_owner_state(const SectionCache& cache);

// Starts the first owner on the connection and waits until it loaded the working section: the handle, or
// the load's failure with no thread left. `successor` is the body of every successor of this section;
// without one it is `rebase_working_cache` (rebase.hpp).
NotebookResult<SectionCache> start_section_owner(Connection connection, std::optional<SectionKey> key,
                                                 SuccessorBody successor);
NotebookResult<SectionCache> start_section_owner(Connection connection, std::optional<SectionKey> key);
// Closes the job channel for new requests and returns once every owner thread of the section has ended.
void stop_section_owner(SectionShared& shared);

// A cache opened for one job of the caller's: its owner threads have ended, and its connection is closed,
// when it goes, so that its files can be moved or removed right after.
class ClosingCache {
 public:
  explicit ClosingCache(SectionCache cache) : cache_(std::move(cache)) {}
  ClosingCache(const ClosingCache&) = delete;
  ClosingCache& operator=(const ClosingCache&) = delete;
  ~ClosingCache() { stop_section_owner(*cache_.shared); }

  const SectionCache& get() const { return cache_; }

 private:
  SectionCache cache_;
};

// Opens the cache file (identity, integrity, upgrade, write-ahead logging) and starts its owner.
NotebookResult<SectionCache> open_cache(const std::string& path, std::optional<SectionKey> key);
NotebookResult<SectionCache> open_cache(const std::string& path, std::optional<SectionKey> key,
                                        SuccessorBody successor);
// Creates the cache from `image` when nothing is at `path` (another opener's AlreadyExists is no
// failure), then opens it.
NotebookResult<SectionCache> open_or_create_cache(const std::string& path, std::span<const std::uint8_t> image,
                                                  std::optional<SectionKey> key);

}  // namespace notebook
