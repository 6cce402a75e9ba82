#include "quillmere/app/templates/template_art.hpp"

#include "quillmere/app/app_state.hpp"
#include "quillmere/app/commands/page_actions.hpp"
#include "quillmere/app/commands/small_commands.hpp"
#include "quillmere/app/jobs/completion.hpp"
#include "quillmere/app/saving.hpp"
#include "quillmere/app/templates/page_template.hpp"
#include "quillmere/library/library.hpp"

namespace quillmere {

TemplateArtResult make_template_art(std::span<const canvas::TemplateDesign> designs) {
  std::vector<onestore::Image> art;
  for (const canvas::TemplateDesign& design : designs) {
    auto pictures = canvas::template_art_images(design, canvas::encode_template_art);
    if (!pictures)
      return std::unexpected("Couldn't make the template " + design.name + ": " + onestore::message(pictures.error()));
    for (onestore::Image& picture : *pictures) art.push_back(std::move(picture));
  }
  return art;
}

user_event::JobDone template_art_completion(onestore::ExGuid page, TemplateArtUse use, TemplateArtResult art,
                                            std::string design) {
  // Shared, since the completion is copyable and the pictures are not small.
  auto made = std::make_shared<TemplateArtResult>(std::move(art));
  return completion_for_page(page, [use, made, design = std::move(design)](AppState& state) {
    return use == TemplateArtUse::Apply ? apply_template_art(state, std::move(*made), design)
                                        : place_template_art(state, std::move(*made));
  });
}

std::expected<void, std::string> start_template_art_job(AppState& state, std::vector<canvas::TemplateDesign> designs,
                                                        TemplateArtUse use) {
  if (!state.section_view) return std::unexpected(std::string(kNoSectionOpen));
  if (!state.section_view->current_page) return std::unexpected(std::string("No page is open"));
  std::string applied = use == TemplateArtUse::Apply && designs.size() == 1 ? designs.front().name : std::string();
  spawn_detached([proxy = state.proxy, page = *state.section_view->current_page, designs = std::move(designs), use,
                  applied = std::move(applied)] {
    (void)proxy.post(template_art_completion(page, use, make_template_art(designs), applied));
  });
  return {};
}

std::expected<void, std::string> apply_template_art(AppState& state, TemplateArtResult art, std::string_view design) {
  if (!art) return std::unexpected(std::move(art.error()));
  if (!state.canvas) return {};
  if (auto committed = commit_page_edit(state); !committed) return committed;
  if (!state.section_view) return std::unexpected(std::string(kNoSectionOpen));
  if (auto set = set_page_background(state, std::nullopt, std::nullopt, std::move(*art)); !set) return set;
  if (design != kMeetingNotesTemplate || !state.section_view->section || !state.section_view->current_page) return {};
  // The art and the colour's removal are the canvas's edit; the outlines are built on the page as the
  // section then stores it, so that they are lowered against what the file will hold.
  if (auto committed = commit_page_edit(state); !committed) return committed;
  auto stored = notebook::load_page(*state.section_view->section, *state.section_view->current_page);
  if (!stored) return std::unexpected(notebook::to_string(stored.error()));
  auto ops = apply_page_template(*stored, template_choice::Design{std::string(design)}, {});
  if (!ops) return std::unexpected(onestore::to_string(ops.error()));
  return save_page_ops(state, std::move(*ops));
}

std::expected<void, std::string> place_template_art(AppState& state, TemplateArtResult art) {
  if (!art) return std::unexpected(std::move(art.error()));
  if (!state.canvas) return {};
  const canvas::PageCanvas& canvas = *state.canvas;
  return set_page_background(state, canvas.editor.color, canvas.editor.rule_lines, std::move(*art));
}

}  // namespace quillmere
