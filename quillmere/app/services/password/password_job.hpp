// A section's password set, changed or removed on a worker job. The window takes the section off the
// screen and out of its notebook's unlocked sections first and hands the job its handles; the job lets
// their edits reach the file and stops them, writes the file anew and reads the open notebook again.
// Its report comes back to the UI thread, which follows with the tabs: the section waits behind its
// notice, or opens again once it is in the clear.
//
// What stays true:
// - The file is rewritten only once every handle of the section the window held is stopped: the
//   rewrite removes the section's old cache.
// - The job keeps its own copy of the new password, wiped when the job is done with it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notebook/notebook.hpp"
#include "quillmere/app/state/section_view.hpp"
#include "quillmere/app/state/password_state.hpp"
#include "quillmere/app/state/secret_text.hpp"

namespace quillmere {

inline constexpr const char* kPasswordFailureTitle = "Couldn't set the password";

// How the section file is written anew: the notebook library's rewrite, unless a test holds it up.
using PasswordRewrite = std::function<notebook::NotebookResult<std::optional<onestore::SectionProtection>>(
    notebook::Notebook& notebook, std::string_view section, std::optional<std::string_view> password,
    const std::optional<notebook::SectionKey>& current)>;
[[nodiscard]] PasswordRewrite notebook_password_rewrite();

// What the job hands back to the UI thread.
struct PasswordReport {
  std::string notebook;  // the folder
  std::string section;   // relative to it
  std::expected<void, std::string> outcome;
  // The window's open notebook read again over the rewritten file, for the window to take up.
  LibraryHandle rebuilt;
};

struct PasswordJob {
  PasswordRequest request;
  std::string cache_dir;
  // The section's handles the window let go of, stopped here before the rewrite.
  std::vector<std::shared_ptr<notebook::Section>> handles;
  LibraryHandle open;  // the window's open notebook, when the section is in it
  PasswordRewrite rewrite;
};

// On the job's thread: the handles published and stopped, the file rewritten, the notebook read again
// (also after a failed rewrite: the listing shows the file as it is).
[[nodiscard]] PasswordReport carry_out_password_job(PasswordJob& job);

// The key of the section for this password, its stale caches folded in; the notebook library's failure
// (Protected for a wrong password).
[[nodiscard]] notebook::NotebookResult<notebook::SectionKey> section_key_for(const std::string& notebook,
                                                                            std::string_view section,
                                                                            std::string_view password,
                                                                            const std::string& cache_dir);

// A locked section unlocked with the password typed into its notice's dialog: drawing the key from the
// password and opening the section read and hash, so they run on a job of their own.
struct UnlockJob {
  std::string notebook;  // the folder
  std::string section;   // relative to it
  SecretText password;   // wiped once the key is drawn from it
  std::string cache_dir;
  std::shared_ptr<const notebook::SectionNotifier> events;
};

// What the unlock job hands back: the opened section, or the notebook library's failure (Protected for a
// wrong password), and the colour its file keeps under the password (0xRRGGBB).
struct UnlockReport {
  std::string notebook;
  std::string section;
  notebook::NotebookResult<std::shared_ptr<notebook::Section>> opened;
  std::optional<std::uint32_t> colour;
  // The key the password gave, for the notebook's unlocked record; none when the opening failed.
  std::optional<notebook::SectionKey> key;
};

// On the job's thread: the key drawn, the section's stale caches folded in, the section opened with it.
[[nodiscard]] UnlockReport carry_out_unlock_job(UnlockJob& job);

}  // namespace quillmere
