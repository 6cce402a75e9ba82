// The spelling service: the findings of paragraphs as far as they are known, and the "spelling" thread
// that checks the others in the background.
//
// The canvas asks for a paragraph's findings while it draws and never waits for the dictionary: a
// paragraph the cache knows is answered from it, an unknown one is sent once to the thread (its hash is
// pending until the answer is stored) and has no findings yet. The thread takes a request and whatever
// else is queued, up to 64 paragraphs, checks them with one call of the backend's word check, stores the
// results and wakes the event loop once for the batch. A caller that needs the findings at once checks
// the paragraph on its own thread instead.
//
// Results are kept by a hash of exactly what changes the findings: the text and, per run, its end, its
// language and its hidden and math flags (SipHash-1-3 under the zero key of: the text's bytes and 0xFF;
// per run the end as 8 bytes little-endian, then for the language 8 bytes holding 1 or 0 for present or
// absent and, when present, the identifier as 4 bytes, then for hidden and for math the same presence
// word followed, when present, by one byte 1 or 0). A cached result counts only for the same text, so a
// collision is never served stale findings. Ignored words are left out of every answer, at the next
// lookup, without a new check.
//
// One mutex guards the cache, the pending hashes and the ignored words. It is never held while words are
// checked: the checker has its own lock. A request is sent while the mutex is held, so its hash is
// pending before the thread can answer it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "canvas/search/spell_checker.hpp"
#include "canvas/search/spelling_cache.hpp"

namespace canvas {

// The most paragraphs the thread checks in one batch; a large page's results arrive in steps.
inline constexpr std::size_t kSpellingBatch = 64;

struct SpellingState {
  explicit SpellingState(std::unique_ptr<SpellChecker> backend) : checker(std::move(backend)) {}

  const std::unique_ptr<SpellChecker> checker;  // used without `mutex`
  std::mutex mutex;
  SpellingCache results;
  std::unordered_set<std::uint64_t> pending;
  std::unordered_set<std::string> ignored;
};

// One paragraph for the thread: its hash and a copy of its text and runs.
struct SpellingRequest {
  std::uint64_t hash = 0;
  FormattedText paragraph;
};

namespace spelling_service_detail {
struct Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<SpellingRequest> requests;
  std::size_t senders = 0;
};
}  // namespace spelling_service_detail

// The sending end of the unbounded request channel; the channel closes when the last one goes. A sender
// made without a channel drops what it is given, as one whose thread has ended.
class SpellingSender {
 public:
  SpellingSender() = default;
  explicit SpellingSender(std::shared_ptr<spelling_service_detail::Queue> queue);
  SpellingSender(const SpellingSender& other) : SpellingSender(other.queue_) {}
  SpellingSender(SpellingSender&& other) noexcept = default;
  SpellingSender& operator=(SpellingSender other) noexcept;
  ~SpellingSender();

  void send(SpellingRequest request) const;

 private:
  std::shared_ptr<spelling_service_detail::Queue> queue_;
};

class SpellingReceiver {
 public:
  explicit SpellingReceiver(std::shared_ptr<spelling_service_detail::Queue> queue) : queue_(std::move(queue)) {}
  // The next request, waiting for one; none once every sender is gone and nothing is queued.
  std::optional<SpellingRequest> receive();
  std::optional<SpellingRequest> try_receive();

 private:
  std::shared_ptr<spelling_service_detail::Queue> queue_;
};

// What the application holds and lends the canvas: a sender to the thread and the shared state.
struct SpellingHandle {
  SpellingSender sender;
  std::shared_ptr<SpellingState> state;
};

std::uint64_t paragraph_hash(const FormattedText& paragraph);

// The findings known now, possibly none; an unknown paragraph is sent to the thread once.
std::vector<SpellingMark> request_findings(const SpellingHandle& handle, const FormattedText& paragraph);
// The findings, the paragraph checked on the calling thread first when they are not known; pending
// hashes are left alone.
std::vector<SpellingMark> findings_now(const SpellingHandle& handle, const FormattedText& paragraph);
void ignore_word(const SpellingHandle& handle, std::string_view word);
// Into the backend's personal word lists, and ignored from now on.
void add_to_dictionary(const SpellingHandle& handle, std::string_view word);

// A result stored as the thread stores it (the cache emptied first when full), under the mutex.
void store_findings(SpellingState& state, std::uint64_t hash, std::string_view text, std::vector<SpellingMark> findings);

// The state and the two ends of its channel, with no thread: `answer_spelling_batch` then runs the
// thread's work on the caller's.
struct SpellingChannel {
  SpellingHandle handle;
  SpellingReceiver receiver;
};
SpellingChannel spelling_channel(std::unique_ptr<SpellChecker> checker);
// One batch of the thread: waits for a request, takes up to 63 more that are queued, checks them, stores
// their results and calls `wake` once. False, having done nothing, when the channel has closed.
bool answer_spelling_batch(SpellingReceiver& receiver, SpellingState& state, const std::function<void()>& wake);

// Starts the thread's body. A program that lets its threads finish before its statics are destroyed
// hands its own counted start; the default is a plain detached thread.
using SpellingThreadStart = std::function<void(std::move_only_function<void()> body)>;

// The state, the channel and the detached "spelling" thread, which ends when the last handle is gone and
// has let go of the checker before its body returns. A thread that cannot be started stops the program.
SpellingHandle start_spelling_thread(std::unique_ptr<SpellChecker> checker, std::function<void()> wake,
                                     const SpellingThreadStart& start = {});

}  // namespace canvas
