#include "canvas/search/spelling_service.hpp"

#include <pthread.h>

#include <array>
#include <system_error>
#include <thread>
#include <utility>

#include "onestore/onestore.hpp"
#include "ui/lib/id.hpp"

namespace canvas {
namespace spelling_service_detail {

// A flag's presence word, then its value byte when present.
void hash_flag(ui::IdHasher& hasher, const std::optional<bool>& flag) {
  hasher.number(flag ? 1 : 0);
  if (flag) {
    const std::array<std::uint8_t, 1> value{static_cast<std::uint8_t>(*flag ? 1 : 0)};
    hasher.bytes(value);
  }
}

// The cached findings without the ignored words, under the mutex; none when the paragraph is not known.
std::optional<std::vector<SpellingMark>> lookup(const SpellingState& state, std::uint64_t hash, std::string_view text) {
  std::optional<std::vector<SpellingMark>> found = state.results.cached_findings(hash, text);
  if (!found || state.ignored.empty()) return found;
  std::erase_if(*found, [&](const SpellingMark& mark) {
    return state.ignored.contains(std::string(text.substr(mark.start, mark.end - mark.start)));
  });
  return found;
}

}  // namespace spelling_service_detail

SpellingSender::SpellingSender(std::shared_ptr<spelling_service_detail::Queue> queue) : queue_(std::move(queue)) {
  if (!queue_) return;
  const std::lock_guard lock(queue_->mutex);
  ++queue_->senders;
}

SpellingSender& SpellingSender::operator=(SpellingSender other) noexcept {
  std::swap(queue_, other.queue_);
  return *this;
}

SpellingSender::~SpellingSender() {
  if (!queue_) return;
  const std::lock_guard lock(queue_->mutex);
  if (--queue_->senders == 0) queue_->ready.notify_all();
}

void SpellingSender::send(SpellingRequest request) const {
  if (!queue_) return;
  const std::lock_guard lock(queue_->mutex);
  queue_->requests.push_back(std::move(request));
  queue_->ready.notify_one();
}

std::optional<SpellingRequest> SpellingReceiver::receive() {
  std::unique_lock lock(queue_->mutex);
  queue_->ready.wait(lock, [&] { return !queue_->requests.empty() || queue_->senders == 0; });
  if (queue_->requests.empty()) return std::nullopt;
  SpellingRequest request = std::move(queue_->requests.front());
  queue_->requests.pop_front();
  return request;
}

std::optional<SpellingRequest> SpellingReceiver::try_receive() {
  const std::lock_guard lock(queue_->mutex);
  if (queue_->requests.empty()) return std::nullopt;
  SpellingRequest request = std::move(queue_->requests.front());
  queue_->requests.pop_front();
  return request;
}

std::uint64_t paragraph_hash(const FormattedText& paragraph) {
  // The widget identities' SipHash-1-3 stream: a text is its bytes and 0xFF, a number 8 bytes little-endian.
  ui::IdHasher hasher;
  hasher.text(paragraph.text);
  for (const onestore::Span& span : paragraph.spans) {
    hasher.number(span.end);
    hasher.number(span.format.language ? 1 : 0);
    if (span.format.language) {
      const std::uint32_t id = *span.format.language;
      const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                              static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 24)};
      hasher.bytes(bytes);
    }
    spelling_service_detail::hash_flag(hasher, span.format.hidden);
    spelling_service_detail::hash_flag(hasher, span.format.math);
  }
  return hasher.finish();
}

std::vector<SpellingMark> request_findings(const SpellingHandle& handle, const FormattedText& paragraph) {
  const std::uint64_t hash = paragraph_hash(paragraph);
  SpellingState& state = *handle.state;
  const std::lock_guard lock(state.mutex);
  if (auto found = spelling_service_detail::lookup(state, hash, paragraph.text)) return std::move(*found);
  if (state.pending.insert(hash).second) handle.sender.send({hash, paragraph});
  return {};
}

std::vector<SpellingMark> findings_now(const SpellingHandle& handle, const FormattedText& paragraph) {
  const std::uint64_t hash = paragraph_hash(paragraph);
  SpellingState& state = *handle.state;
  {
    const std::lock_guard lock(state.mutex);
    if (auto found = spelling_service_detail::lookup(state, hash, paragraph.text)) return std::move(*found);
  }
  SpellChecker& checker = *state.checker;
  std::vector<std::vector<SpellingMark>> checked = spell_check_text(
      std::span(&paragraph, 1), [&checker](std::span<const CheckedWord> words) { return checker.check_words(words); });
  const std::lock_guard lock(state.mutex);
  state.results.cache_findings(hash, paragraph.text, std::move(checked.front()));
  return spelling_service_detail::lookup(state, hash, paragraph.text).value_or(std::vector<SpellingMark>{});
}

void ignore_word(const SpellingHandle& handle, std::string_view word) {
  const std::lock_guard lock(handle.state->mutex);
  handle.state->ignored.emplace(word);
}

void add_to_dictionary(const SpellingHandle& handle, std::string_view word) {
  handle.state->checker->add_word(word);
  ignore_word(handle, word);
}

void store_findings(SpellingState& state, std::uint64_t hash, std::string_view text, std::vector<SpellingMark> findings) {
  const std::lock_guard lock(state.mutex);
  state.results.cache_findings(hash, text, std::move(findings));
}

SpellingChannel spelling_channel(std::unique_ptr<SpellChecker> checker) {
  auto queue = std::make_shared<spelling_service_detail::Queue>();
  return {SpellingHandle{SpellingSender(queue), std::make_shared<SpellingState>(std::move(checker))},
          SpellingReceiver(queue)};
}

bool answer_spelling_batch(SpellingReceiver& receiver, SpellingState& state, const std::function<void()>& wake) {
  std::optional<SpellingRequest> first = receiver.receive();
  if (!first) return false;
  std::vector<std::uint64_t> hashes{first->hash};
  std::vector<FormattedText> paragraphs;
  paragraphs.push_back(std::move(first->paragraph));
  while (paragraphs.size() < kSpellingBatch) {
    std::optional<SpellingRequest> next = receiver.try_receive();
    if (!next) break;
    hashes.push_back(next->hash);
    paragraphs.push_back(std::move(next->paragraph));
  }
  SpellChecker& checker = *state.checker;
  std::vector<std::vector<SpellingMark>> checked = spell_check_text(
      paragraphs, [&checker](std::span<const CheckedWord> words) { return checker.check_words(words); });
  {
    const std::lock_guard lock(state.mutex);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      state.pending.erase(hashes[i]);
      state.results.cache_findings(hashes[i], paragraphs[i].text, std::move(checked[i]));
    }
  }
  if (wake) wake();
  return true;
}

SpellingHandle start_spelling_thread(std::unique_ptr<SpellChecker> checker, std::function<void()> wake,
                                     const SpellingThreadStart& start) {
  SpellingChannel channel = spelling_channel(std::move(checker));
  std::move_only_function<void()> body = [receiver = std::move(channel.receiver), state = channel.handle.state,
                                          wake = std::move(wake)]() mutable {
    pthread_setname_np(pthread_self(), "spelling");
    while (answer_spelling_batch(receiver, *state, wake)) {
    }
    // The checker's library is let go here, not by the lambda's destruction after the body returns,
    // which a counted start would no longer wait for.
    state.reset();
    wake = nullptr;
  };
  try {
    if (start)
      start(std::move(body));
    else
      std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    onestore::end_on_broken("the spelling thread starts", error.what());
  }
  return std::move(channel.handle);
}

}  // namespace canvas
