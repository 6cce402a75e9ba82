// The section owner's threads: the first owner and its successors, their bursts of requests, deferral
// during a hand-over, failing mode after a load failure, and the requesting side of every job.
#include "notebook/owner/owner.hpp"

#include <exception>
#include <utility>

#include "notebook/cache/base.hpp"
#include "notebook/cache/working.hpp"
#include "notebook/owner/rebase.hpp"
#include "notebook/owner/signal.hpp"
#include "notebook/owner/submit.hpp"
#include "notebook/owner/thread.hpp"
#include "onestore/page/open.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {
namespace {

constexpr char kThreadName[] = "onestore-section";

std::unexpected<NotebookError> thread_stopped() { return notebook_fail(IoErrorKind::Other, kSectionThreadStopped); }

template <class Body>
NotebookResult<std::thread> spawn_owner_thread(Body body) {
  return lift(spawn_named_thread(kThreadName, std::move(body)));
}

void register_thread(SectionShared& shared, std::thread thread) {
  std::lock_guard lock(shared.registry_mutex);
  shared.registry.push_back(std::move(thread));
}

// A job that expects an answer is given `error`; an internal one is dropped.
void answer_with(SectionJob& job, const NotebookError& error) {
  std::visit(onestore::overloaded{
                 [](section_job::HandOver&) {},
                 [](section_job::HandOverCancelled&) {},
                 [&](auto& request) { request.reply(std::unexpected(error)); },
             },
             job);
}

template <class T>
void answer_store(Reply<T>& reply, onestore::Result<T> result) {
  reply(lift(std::move(result)));
}

bool is_query(const SectionJob& job) {
  return std::holds_alternative<section_job::PageModel>(job) || std::holds_alternative<section_job::ListPages>(job) ||
         std::holds_alternative<section_job::ListPagesWithMetadata>(job) ||
         std::holds_alternative<section_job::PageVersions>(job) ||
         std::holds_alternative<section_job::VersionPageModel>(job) ||
         std::holds_alternative<section_job::DatedPageModel>(job);
}

void serve_query(OwnerState& state, SectionJob& job) {
  onestore::OpenSection& section = state.working.section;
  std::visit(onestore::overloaded{
                 [&](section_job::PageModel& q) { answer_store(q.reply, onestore::open_page_model(section, q.page)); },
                 [&](section_job::DatedPageModel& q) {
                   answer_store(q.reply, onestore::open_dated_page_model(section, q.page));
                 },
                 [&](section_job::ListPages& q) { answer_store(q.reply, onestore::list_pages(section)); },
                 [&](section_job::ListPagesWithMetadata& q) {
                   answer_store(q.reply, onestore::list_pages_with_metadata(section));
                 },
                 [&](section_job::PageVersions& q) { answer_store(q.reply, onestore::section_page_versions(section)); },
                 [&](section_job::VersionPageModel& q) {
                   answer_store(q.reply, onestore::open_page_version(section, q.page, q.version));
                 },
                 [](auto&) {},
             },
             job);
}

NotebookResult<OwnerState> load_working_state(SectionShared& shared) {
  auto lock = lock_cache_owner_mutex(shared.cache_owner);
  if (!lock) return std::unexpected(lock.error());
  auto working = build_working_section(lock->db(), shared.key);
  if (!working) return std::unexpected(working.error());
  return OwnerState{std::move(*working), {}, {}};
}

// Answers everything with the load failure's text until the job channel closes.
void fail_section_jobs(JobReceiver& jobs, std::deque<SectionJob>& carried, const NotebookError& failure) {
  const NotebookError error(IoError(IoErrorKind::Other, to_string(failure)));
  for (SectionJob& job : carried) answer_with(job, error);
  carried.clear();
  while (auto job = jobs.receive()) answer_with(*job, error);
}

bool start_successor_owner(const std::shared_ptr<SectionShared>& shared, section_job::Rebase request);

// How a run of bursts ended.
namespace served {
struct Closed {};
struct Failed {};
struct HandedOver {
  SlotSender<Takeover> takeover;
  std::deque<SectionJob> still_to_do;
};
}  // namespace served
using Served = std::variant<served::Closed, served::Failed, served::HandedOver>;

// Serves bursts of requests until the channel closes, a burst fails (the requests not yet served are
// left in `carried`) or a successor takes the role over.
Served serve_section_jobs(const std::shared_ptr<SectionShared>& shared, OwnerState& state, JobReceiver& jobs,
                          std::deque<SectionJob>& carried) {
  std::optional<std::deque<SectionJob>> deferred;  // engaged while a successor has not taken over yet
  for (;;) {
    std::deque<SectionJob> burst = std::move(carried);
    carried.clear();
    if (burst.empty()) {
      auto first = jobs.receive();
      if (!first) return served::Closed{};
      burst.push_back(std::move(*first));
    }
    while (auto more = jobs.try_receive()) burst.push_back(std::move(*more));

    // Flushes and seals wait for the rest of their burst, so that its edits are written together.
    std::deque<SectionJob> waiting;
    const auto run_waiting = [&]() -> JobOutcome {
      while (!waiting.empty()) {
        SectionJob job = std::move(waiting.front());
        waiting.pop_front();
        const JobOutcome outcome =
            std::holds_alternative<section_job::Flush>(job)
                ? flush_job(*shared, state, std::move(std::get<section_job::Flush>(job)))
                : seal_job(*shared, state, std::move(std::get<section_job::Seal>(job)));
        if (outcome == JobOutcome::Failed) return outcome;
      }
      return JobOutcome::Served;
    };
    const auto fail_burst = [&]() -> Served {
      // Not yet served, in arrival order: the waiting flushes and seals came before the rest.
      for (SectionJob& job : burst) waiting.push_back(std::move(job));
      carried = std::move(waiting);
      return served::Failed{};
    };

    while (!burst.empty()) {
      SectionJob job = std::move(burst.front());
      burst.pop_front();
      // The edits applied so far are written and answered before any other kind of job: a keystroke
      // waits for its own write, not for a page decoded for another thread.
      if (!state.pending.empty() && !std::holds_alternative<section_job::SubmitEdit>(job) &&
          !flush_submissions(*shared, state)) {
        burst.push_front(std::move(job));
        return fail_burst();
      }
      if (is_query(job)) {
        serve_query(state, job);
        continue;
      }
      if (deferred) {
        if (std::holds_alternative<section_job::HandOverCancelled>(job)) {
          for (SectionJob& rest : burst) deferred->push_back(std::move(rest));
          burst = std::move(*deferred);
          deferred.reset();
        } else if (auto* hand_over = std::get_if<section_job::HandOver>(&job)) {
          for (SectionJob& rest : burst) deferred->push_back(std::move(rest));
          return served::HandedOver{std::move(hand_over->takeover), std::move(*deferred)};
        } else {
          deferred->push_back(std::move(job));
        }
        continue;
      }
      JobOutcome outcome = JobOutcome::Served;
      std::visit(onestore::overloaded{
                     [&](section_job::SubmitEdit& submit) { outcome = submit_edit(*shared, state, std::move(submit)); },
                     [&](section_job::SubmitEdits& submit) {
                       outcome = submit_edits(*shared, state, std::move(submit));
                     },
                     [&](section_job::Flush&) { waiting.push_back(std::move(job)); },
                     [&](section_job::Seal&) { waiting.push_back(std::move(job)); },
                     [&](section_job::Rebase& rebase) {
                       // A rebase is a barrier: what came before it is written first.
                       if ((outcome = run_waiting()) == JobOutcome::Failed) {
                         burst.push_front(std::move(job));
                         return;
                       }
                       if (!flush_submissions(*shared, state)) {
                         rebase.reply(notebook_fail(IoErrorKind::Other, kQueueNotWritten));
                         outcome = JobOutcome::Failed;
                         return;
                       }
                       if (start_successor_owner(shared, std::move(rebase))) deferred.emplace();
                     },
                     // Without a successor waiting, a hand-over is dropped: its successor's wait fails.
                     [](section_job::HandOver&) {},
                     [](section_job::HandOverCancelled&) {},
                     [](auto&) {},
                 },
                 job);
      if (outcome == JobOutcome::Failed) return fail_burst();
    }
    if (run_waiting() == JobOutcome::Failed) return fail_burst();
    if (!flush_submissions(*shared, state)) return fail_burst();
  }
}

// The owner role from a loaded state on: bursts, reloads after a failed burst, and the hand-over.
void own_section(const std::shared_ptr<SectionShared>& shared, NotebookResult<OwnerState> state, JobReceiver jobs,
                 std::deque<SectionJob> carried) {
  for (;;) {
    if (!state) {
      fail_section_jobs(jobs, carried, state.error());
      return;
    }
    Served end = serve_section_jobs(shared, *state, jobs, carried);
    if (std::holds_alternative<served::Closed>(end)) return;
    if (auto* handed = std::get_if<served::HandedOver>(&end)) {
      // A successor that went away drops the receiving end with the send: the channel closes.
      (void)std::move(handed->takeover).send(Takeover{std::move(jobs), std::move(handed->still_to_do)});
      return;
    }
    state = std::unexpected(NotebookError());  // the failed working section goes before the next is built
    state = load_working_state(*shared);
  }
}

void run_section_owner(std::shared_ptr<SectionShared> shared, JobReceiver jobs,
                       SlotSender<NotebookResult<onestore::ExGuid>> startup) {
  auto state = load_working_state(*shared);
  if (!state) {
    (void)std::move(startup).send(std::unexpected(state.error()));
    return;
  }
  (void)std::move(startup).send(state->working.section.root);
  own_section(shared, std::move(state), std::move(jobs), {});
}

// The successor's thread: its work, then the hand-over, then the owner role.
void run_successor_owner(std::shared_ptr<SectionShared> shared, JobSender sender, section_job::Rebase request) {
  // Until the hand-over is asked for, leaving this thread in any way (an escaping exception included)
  // cancels it, so the requesting owner never defers for good.
  std::optional<JobSender> cancel_on_exit(std::move(sender));
  struct Cancel {
    std::optional<JobSender>& sender;
    ~Cancel() {
      if (!sender) return;
      try {
        (void)sender->send(section_job::HandOverCancelled{});
      } catch (...) {
        // Nothing left to tell: the owner's channel could not take the notice.
      }
    }
  } cancel{cancel_on_exit};

  auto rebased = shared->successor(*shared, std::move(request.image));
  if (!rebased) {
    request.reply(std::unexpected(rebased.error()));
    return;
  }
  auto state = load_working_state(*shared);
  auto [takeover_sender, takeover] = slot_channel<Takeover>();
  const bool asked = !cancel_on_exit->send(section_job::HandOver{std::move(takeover_sender)});
  cancel_on_exit.reset();  // this thread holds no sender of its own from here on
  request.reply(std::move(*rebased));
  if (!asked) return;
  auto role = takeover.receive();
  if (!role) return;  // the owner ended, or dropped the hand-over
  own_section(shared, std::move(state), std::move(role->jobs), std::move(role->still_to_do));
}

bool start_successor_owner(const std::shared_ptr<SectionShared>& shared, section_job::Rebase request) {
  std::optional<JobSender> sender;
  {
    std::lock_guard lock(shared->jobs_mutex);
    if (shared->jobs) sender.emplace(*shared->jobs);
  }
  if (!sender) {
    request.reply(thread_stopped());
    return false;
  }
  // A failed spawn drops the request with the thread's body: its requester sees the section stopped.
  auto spawned = spawn_owner_thread([shared, sender = std::move(*sender), request = std::move(request)]() mutable {
    run_successor_owner(shared, std::move(sender), std::move(request));
  });
  if (!spawned) return false;
  register_thread(*shared, std::move(*spawned));
  return true;
}

// One request and its answer, on the caller's thread.
template <class T, class Make>
NotebookResult<T> request_answer(SectionShared& shared, Make make) {
  auto [answer_sender, answer] = slot_channel<NotebookResult<T>>();
  Reply<T> reply([sender = std::move(answer_sender)](NotebookResult<T> value) mutable {
    (void)std::move(sender).send(std::move(value));  // a requester that gave up drops the answer
  });
  if (auto sent = send_to_section_owner(shared, make(std::move(reply))); !sent) return std::unexpected(sent.error());
  auto value = answer.receive();
  if (!value) return thread_stopped();
  return std::move(*value);
}

}  // namespace

SectionShared::SectionShared(Connection connection, std::optional<SectionKey> section_key, SuccessorBody body)
    : key(std::move(section_key)), successor(std::move(body)) {
  cache_owner.connection = std::move(connection);
}

SectionShared::~SectionShared() {
  for (std::thread& thread : registry) {
    if (thread.joinable()) thread.detach();
  }
}

CacheConnectionLock::CacheConnectionLock(CacheOwner& owner, std::unique_lock<std::mutex> lock)
    : owner_(&owner), lock_(std::move(lock)), unwinding_(std::uncaught_exceptions()) {}

CacheConnectionLock::CacheConnectionLock(CacheConnectionLock&& other) noexcept
    : owner_(other.owner_), lock_(std::move(other.lock_)), unwinding_(other.unwinding_) {}

CacheConnectionLock::~CacheConnectionLock() {
  // Unwinding through a holder may leave the connection inside a transaction half written.
  if (lock_.owns_lock() && std::uncaught_exceptions() > unwinding_) owner_->poisoned = true;
}

NotebookResult<CacheConnectionLock> lock_cache_owner_mutex(CacheOwner& owner) {
  std::unique_lock lock(owner.mutex);
  if (owner.poisoned) return notebook_fail(IoErrorKind::Other, kCacheOwnerPanicked);
  return CacheConnectionLock(owner, std::move(lock));
}

NotebookResult<CacheConnectionLock> lock_cache_connection(const SectionCache& cache) {
  return lock_cache_owner_mutex(cache.shared->cache_owner);
}

NotebookResult<void> send_to_section_owner(SectionShared& shared, SectionJob job) {
  std::optional<SectionJob> refused;
  {
    std::lock_guard lock(shared.jobs_mutex);
    if (!shared.jobs) {
      refused.emplace(std::move(job));
    } else {
      refused = shared.jobs->send(std::move(job));
    }
  }
  // Dropped outside the jobs mutex: dropping its reply wakes its requester.
  if (refused) return thread_stopped();
  return {};
}

NotebookResult<onestore::Page> query_section_object(const SectionCache& cache, const onestore::ExGuid& page) {
  return request_answer<onestore::Page>(
      *cache.shared, [&](Reply<onestore::Page> reply) { return section_job::PageModel{page, std::move(reply)}; });
}

NotebookResult<onestore::DatedPage> query_dated_section_object(const SectionCache& cache, const onestore::ExGuid& page) {
  return request_answer<onestore::DatedPage>(*cache.shared, [&](Reply<onestore::DatedPage> reply) {
    return section_job::DatedPageModel{page, std::move(reply)};
  });
}

NotebookResult<std::vector<onestore::PageListEntry>> query_section_state(const SectionCache& cache) {
  return request_answer<std::vector<onestore::PageListEntry>>(*cache.shared, [](auto reply) {
    return section_job::ListPages{std::move(reply)};
  });
}

NotebookResult<std::vector<onestore::PageConflicts>> query_section_metadata(const SectionCache& cache) {
  return request_answer<std::vector<onestore::PageConflicts>>(*cache.shared, [](auto reply) {
    return section_job::ListPagesWithMetadata{std::move(reply)};
  });
}

NotebookResult<std::vector<onestore::PageVersions>> query_section_versions(const SectionCache& cache) {
  return request_answer<std::vector<onestore::PageVersions>>(*cache.shared, [](auto reply) {
    return section_job::PageVersions{std::move(reply)};
  });
}

NotebookResult<onestore::Page> query_section_pair(const SectionCache& cache, const onestore::ExGuid& page,
                                                  const onestore::ExGuid& version) {
  return request_answer<onestore::Page>(*cache.shared, [&](Reply<onestore::Page> reply) {
    return section_job::VersionPageModel{page, version, std::move(reply)};
  });
}

PostedEdit::PostedEdit(SlotReceiver<NotebookResult<std::int64_t>> answer)
    : answer_(std::make_unique<SlotReceiver<NotebookResult<std::int64_t>>>(std::move(answer))) {}

bool PostedEdit::answered() const { return answer_->ready(); }

NotebookResult<std::int64_t> PostedEdit::wait() {
  auto value = answer_->receive();
  if (!value) return thread_stopped();
  return std::move(*value);
}

NotebookResult<PostedEdit> send_section_edit(const SectionCache& cache, std::string_view author, onestore::Edit edit,
                                             std::optional<ShownPage> shown, std::function<void()> answered) {
  auto [answer_sender, answer] = slot_channel<NotebookResult<std::int64_t>>();
  Reply<std::int64_t> reply([sender = std::move(answer_sender), answered = std::move(answered)](
                                NotebookResult<std::int64_t> value) mutable {
    (void)std::move(sender).send(std::move(value));  // a requester that gave up drops the answer
    if (answered) answered();
  });
  auto sent = send_to_section_owner(
      *cache.shared,
      section_job::SubmitEdit{std::string(author), std::move(edit), std::move(reply), {}, std::move(shown)});
  if (!sent) return std::unexpected(sent.error());
  return PostedEdit(std::move(answer));
}

NotebookResult<std::int64_t> submit_section_edit(const SectionCache& cache, std::string_view author, onestore::Edit edit,
                                                 std::optional<ShownPage> shown) {
  auto posted = send_section_edit(cache, author, std::move(edit), std::move(shown), {});
  if (!posted) return std::unexpected(posted.error());
  return posted->wait();
}

NotebookResult<std::vector<std::int64_t>> submit_section_edits(const SectionCache& cache,
                                                               std::vector<QueuedEdit> edits) {
  return request_answer<std::vector<std::int64_t>>(*cache.shared, [&](Reply<std::vector<std::int64_t>> reply) {
    return section_job::SubmitEdits{std::move(edits), std::move(reply)};
  });
}

NotebookResult<void> query_section_flush(const SectionCache& cache) {
  return request_answer<void>(*cache.shared, [](auto reply) { return section_job::Flush{std::move(reply)}; });
}

NotebookResult<std::optional<SealedBatch>> request_section_publication_state(const SectionCache& cache) {
  return request_answer<std::optional<SealedBatch>>(*cache.shared,
                                                    [](auto reply) { return section_job::Seal{std::move(reply)}; });
}

NotebookResult<RebaseReply> post_to_section_thread(const SectionCache& cache,
                                                   std::optional<std::vector<std::uint8_t>> image) {
  return request_answer<RebaseReply>(*cache.shared, [&](Reply<RebaseReply> reply) {
    return section_job::Rebase{std::move(image), std::move(reply)};
  });
}

NotebookResult<void> post_section_edit(SectionShared& shared, std::string_view author, onestore::Edit edit,
                                       Reply<std::int64_t> reply) {
  return send_to_section_owner(shared, section_job::SubmitEdit{std::string(author), std::move(edit), std::move(reply)});
}

NotebookResult<std::vector<std::uint8_t>> read_working_section_image(const SectionCache& cache) {
  if (auto flushed = query_section_flush(cache); !flushed) return std::unexpected(flushed.error());
  auto lock = lock_cache_connection(cache);
  if (!lock) return std::unexpected(lock.error());
  return working_section_image(lock->db(), cache.shared->key);
}

NotebookResult<std::vector<QueuedEdit>> read_section_queue(const SectionCache& cache) {
  auto lock = lock_cache_connection(cache);
  if (!lock) return std::unexpected(lock.error());
  return read_queued_edits(lock->db(), cache.shared->key, std::nullopt);
}

NotebookResult<onestore::StoreHeader> read_section_base_header(const SectionCache& cache) {
  auto lock = lock_cache_connection(cache);
  if (!lock) return std::unexpected(lock.error());
  auto base = read_base_header(lock->db());
  if (!base) return std::unexpected(base.error());
  return lift(onestore::parse_store_header(base->header));
}

NotebookResult<CacheStatistics> read_cache_owner_state(const SectionCache& cache) {
  auto lock = lock_cache_connection(cache);
  if (!lock) return std::unexpected(lock.error());
  return cache_statistics(lock->db());
}

NotebookResult<SectionCache> start_section_owner(Connection connection, std::optional<SectionKey> key,
                                                 SuccessorBody successor) {
  auto [job_sender, jobs] = fifo_channel<SectionJob>();
  auto shared = std::make_shared<SectionShared>(std::move(connection), std::move(key), std::move(successor));
  shared->jobs.emplace(std::move(job_sender));
  auto [startup_sender, startup] = slot_channel<NotebookResult<onestore::ExGuid>>();
  auto spawned = spawn_owner_thread(
      [shared, jobs = std::move(jobs), startup_sender = std::move(startup_sender)]() mutable {
        run_section_owner(shared, std::move(jobs), std::move(startup_sender));
      });
  if (!spawned) return std::unexpected(spawned.error());
  register_thread(*shared, std::move(*spawned));

  auto root = startup.receive();
  if (!root || !*root) {
    stop_section_owner(*shared);
    if (!root) return notebook_fail(IoErrorKind::Other, kSectionThreadPanicked);
    return std::unexpected(root->error());
  }
  SectionCache cache;
  cache.shared = std::move(shared);
  cache.root = **root;
  return cache;
}

NotebookResult<SectionCache> start_section_owner(Connection connection, std::optional<SectionKey> key) {
  return start_section_owner(std::move(connection), std::move(key), rebase_working_cache);
}

void stop_section_owner(SectionShared& shared) {
  std::optional<JobSender> sender;
  {
    std::lock_guard lock(shared.jobs_mutex);
    sender.swap(shared.jobs);
  }
  sender.reset();
  for (;;) {
    std::thread thread;
    {
      std::lock_guard lock(shared.registry_mutex);
      if (shared.registry.empty()) return;
      thread = std::move(shared.registry.back());
      shared.registry.pop_back();
    }
    // A thread cannot join itself: stopping from an owner's own reply would otherwise end the program.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else if (thread.joinable()) {
      thread.join();
    }
  }
}

NotebookResult<SectionCache> open_cache(const std::string& path, std::optional<SectionKey> key,
                                        SuccessorBody successor) {
  auto db = open_cache_database(path);
  if (!db) return std::unexpected(db.error());
  return start_section_owner(std::move(*db), std::move(key), std::move(successor));
}

NotebookResult<SectionCache> open_cache(const std::string& path, std::optional<SectionKey> key) {
  return open_cache(path, std::move(key), rebase_working_cache);
}

NotebookResult<SectionCache> open_or_create_cache(const std::string& path, std::span<const std::uint8_t> image,
                                                  std::optional<SectionKey> key) {
  auto db = open_or_create_cache_database(path, image, key);
  if (!db) return std::unexpected(db.error());
  return start_section_owner(std::move(*db), std::move(key), rebase_working_cache);
}

}  // namespace notebook
