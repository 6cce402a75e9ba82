#include "ui/text/font_data.hpp"

#include <atomic>

namespace ui {
namespace font_data_detail {

// Font files are made on the UI thread, but a counter shared by every context of the process keeps
// identities unique however many contexts there are.
std::atomic<std::uint64_t> next_identity{1};

}  // namespace font_data_detail

FontData::FontData(FontView bytes, std::string family, std::string path)
    : bytes_(std::move(bytes)),
      family_(std::move(family)),
      path_(std::move(path)),
      identity_(font_data_detail::next_identity.fetch_add(1, std::memory_order_relaxed)) {}

}  // namespace ui
