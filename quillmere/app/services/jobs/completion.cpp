#include "quillmere/app/services/jobs/completion.hpp"

#include "quillmere/app/state/app_state.hpp"

namespace quillmere {

user_event::JobDone completion_for_page(onestore::ExGuid page, CompletionWork work) {
  return user_event::JobDone{[page, work = std::move(work)](AppState& state) -> std::expected<void, std::string> {
    if (!state.section_view || state.section_view->current_page != page || !work) return {};
    return work(state);
  }};
}

}  // namespace quillmere
