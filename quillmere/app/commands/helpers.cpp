#include "quillmere/app/commands/helpers.hpp"

#include "notebook/notebook.hpp"
#include "quillmere/app/services/jobs/worker.hpp"

namespace quillmere {

void install_change_notifier(EventProxy proxy) {
  notebook::set_background_notifier([proxy = std::move(proxy)] { (void)proxy.post(user_event::Refresh{}); });
}

void apply_spelling_setting(AppState& state) {
  if (!state.canvas) return;
  if (state.settings.hide_spelling || !state.spelling)
    state.canvas->spelling.reset();
  else
    state.canvas->spelling = *state.spelling;
  request_redraw(state);
}

bool start_spelling_service(AppState& state, std::unique_ptr<canvas::SpellingBackend> backend) {
  if (state.spelling) return true;
  if (!backend) return false;
  const WakeHandle wake = proxy_wake(state.proxy);
  // Counted among the notebook library's threads, so that the program's end waits for the spelling
  // library to be let go before the statics it uses are destroyed.
  const auto counted = [](std::move_only_function<void()> body) {
    if (auto spawned = notebook::spawn_detached_thread("spelling", std::move(body)); !spawned)
      onestore::end_on_broken("the spelling thread starts", notebook::to_string(spawned.error()).c_str());
  };
  state.spelling = canvas::start_spelling_thread(std::make_unique<canvas::SpellChecker>(std::move(backend)),
                                                 [wake] { wake.wake_by_ref(); }, counted);
  apply_spelling_setting(state);
  return true;
}

std::string plain_command_label(const Command& command) { return face_label(command_label(command)); }

KeyMap build_key_map(std::span<const CommandRow> table, const StoredKeys& keys) {
  KeyMap map;
  for (const CommandRow& row : table) {
    const auto entry = keys.find(command_text(row.command));
    if (entry == keys.end()) continue;
    std::vector<Chord> chords;
    for (const std::string& text : entry->second)
      if (const std::optional<Chord> chord = parse_chord_text(text)) chords.push_back(*chord);
    map.overrides.emplace_back(row.command, std::move(chords));
  }
  return map;
}

}  // namespace quillmere
