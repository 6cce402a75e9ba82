// Units of work that other threads hand to the UI thread. Each checks by itself that the state still
// is what it was made for, since the user may have moved on while the thread worked.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "onestore/onestore.hpp"
#include "quillmere/app/state/user_event.hpp"

namespace quillmere {

using CompletionWork = std::function<std::expected<void, std::string>(AppState&)>;

// Runs `work` only while `page` is the page the window shows; otherwise does nothing and succeeds.
user_event::JobDone completion_for_page(onestore::ExGuid page, CompletionWork work);

}  // namespace quillmere
