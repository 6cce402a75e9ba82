#include "quillmere/app/state/unpack_state.hpp"

#include <system_error>

#include "quillmere/app/state/app_state.hpp"
#include "quillmere/app/state/ids.hpp"
#include "quillmere/desktop/desktop_paths.hpp"

namespace quillmere {

std::optional<std::filesystem::path> documents_folder(const EnvLookup& env) {
  if (std::optional<std::string> set = env("XDG_DOCUMENTS_DIR"); set && !set->empty() && set->front() == '/')
    return std::filesystem::path(*set);
  return documents_dir(env);
}

UnpackDialogState unpack_dialog_record(const std::filesystem::path& package, const EnvLookup& env) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(package, ignored).lexically_normal();
  UnpackDialogState record;
  record.package = absolute.string();
  record.name = absolute.stem().string();
  const std::optional<std::filesystem::path> documents = documents_folder(env);
  record.folder = documents && std::filesystem::is_directory(*documents, ignored) ? documents->string()
                                                                                  : absolute.parent_path().string();
  return record;
}

void open_unpack_dialog(AppState& state, const std::filesystem::path& package) {
  state.dialogs.unpack = unpack_dialog_record(package, process_env);
  ui::ui_open_popup(state.ui, unpack_popup_id());
  ui::ui_focus(state.ui, unpack_name_id());
  request_redraw(state);
}

}  // namespace quillmere
