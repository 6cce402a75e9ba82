#include "onestore/op/apply.hpp"

#include <algorithm>
#include <optional>

#include "onestore/read/schema.hpp"
#include "onestore/section/edits.hpp"
#include "onestore/section/pages.hpp"
#include "onestore/section/working.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/write/edit_time.hpp"

namespace onestore {

namespace {

// Whether a single page operation may run without the rollback snapshot: it hands at most one batch of
// changes to the working revision, so a failure before the batch changes nothing, and it cannot leave a
// table cell empty for the finishing check to refuse after the change.
bool applies_one_batch(const PageOp& op) {
  return std::visit(overloaded{
                        [](const page_op::Text&) { return true; },
                        [](const page_op::Format&) { return true; },
                        [](const page_op::Equation&) { return true; },
                        [](const page_op::Color&) { return true; },
                        [](const page_op::RuleLines&) { return true; },
                        [](const page_op::Split&) { return true; },
                        [](const page_op::Outline&) { return true; },
                        [](const page_op::Paragraph&) { return true; },
                        [](const page_op::Media&) { return true; },
                        [](const page_op::List&) { return true; },
                        [](const page_op::Tags&) { return true; },
                        [](const page_op::Table& t) {
                          return !std::holds_alternative<table_edit::Rows>(t.edit) &&
                                 !std::holds_alternative<table_edit::Column>(t.edit);
                        },
                        [](const auto&) { return false; },
                    },
                    op);
}

bool is_active(const ActiveView& view, const ExGuid& id) {
  return view.parents.contains(id) || std::ranges::find(view.roots, id) != view.roots.end();
}

// The page's recording list as it should stand (the GUIDs of the recordings its attachments hold: the
// stored order of those still present, then the new ones in identity order) with the page node, when
// that differs from the stored list; none when the list is in step or the space holds no single page.
struct RecordingList {
  ExGuid page;
  std::vector<Guid> list;
};

std::optional<RecordingList> recording_list_change(const WorkingRevision& working) {
  const auto pages = manifest_pages(working.view.decoded);
  if (pages.size() != 1) return std::nullopt;
  const ExGuid page_id = pages.front();
  const auto decoded_page = working.view.decoded.objects.find(page_id);
  if (decoded_page == working.view.decoded.objects.end()) return std::nullopt;
  const auto* page = kind_of<kind::Page>(decoded_page->second);
  if (!page) return std::nullopt;

  std::vector<Guid> collected;
  for (const ExGuid& id : working.view.recordings) {
    if (!is_active(working.view, id)) continue;
    if (const auto* attachment = kind_of<kind::Attachment>(working.view.decoded.objects, id); attachment && attachment->recording_id) {
      collected.push_back(*attachment->recording_id);
    }
  }
  std::vector<Guid> list;
  for (const Guid& stored : page->recordings) {
    if (std::ranges::find(collected, stored) != collected.end() && std::ranges::find(list, stored) == list.end()) {
      list.push_back(stored);
    }
  }
  for (const Guid& id : collected) {
    if (std::ranges::find(list, id) == list.end()) list.push_back(id);
  }
  if (list == page->recordings) return std::nullopt;
  return RecordingList{page_id, std::move(list)};
}

// Brings the page's recording list in step; a page whose list is in step is not rewritten.
OpResult refresh_recordings(OpenSection& section, const ExGuid& space, const WorkingRevision& working) {
  auto change = recording_list_change(working);
  if (!change) return {};
  const ExGuid page_id = change->page;
  const std::vector<Guid>& list = change->list;
  const auto stored = working.objects.revision.objects.find(page_id);
  if (stored == working.objects.revision.objects.end()) return bare(Error{0, "Page content is unavailable"});
  auto editable = editable_properties(stored->second);
  if (!editable) return bare(editable.error());
  if (list.empty()) {
    const std::uint32_t id = kRecordingsPid;
    if (auto removed = replace_properties(editable->bytes, std::span(&id, 1)); !removed) return bare(removed.error());
  } else {
    std::vector<std::uint8_t> bytes;
    for (const Guid& guid : list) bytes.insert(bytes.end(), guid.bytes.begin(), guid.bytes.end());
    const PropertyUpdateView update(kRecordingsPid, bytes);
    if (auto patched = patch_properties(editable->bytes, std::span(&update, 1)); !patched) {
      return bare(patched.error());
    }
  }
  ObjectChanges changes;
  changes.emplace(page_id, std::move(*editable));
  if (auto applied = apply_object_changes(section, space, {}, std::move(changes)); !applied) {
    return bare(applied.error());
  }
  return {};
}

OpResult finish_page(OpenSection& section, const ExGuid& space) {
  auto working = working_revision(section, space);
  if (!working) return {};  // nothing of it to finish
  if (auto refreshed = refresh_recordings(section, space, **working); !refreshed) return refreshed;
  working = working_revision(section, space);
  if (!working) return bare(working.error());
  const ActiveView& view = (*working)->view;
  for (const ExGuid& id : view.empty_cells) {
    if (is_active(view, id)) return refuse(kCellKeepsParagraph);
  }
  return {};
}

OpResult apply_operations(OpenSection& section, std::string_view author, const Edit& edit) {
  std::vector<ExGuid> touched;
  for (const Op& op : edit.ops) {
    OpResult applied = std::visit(overloaded{
                                      [&](const op::Page& page) {
                                        touched.push_back(page.space);
                                        return apply_page_op(PageOpContext{section, author, page.space}, page.op);
                                      },
                                      [&](const op::Section& operation) {
                                        // A page filled from a page model is finished like any edited page.
                                        if (const auto* o = std::get_if<section_op::Import>(&operation.op)) {
                                          touched.push_back(ExGuid{o->creation.guid, 1});
                                        } else if (const auto* c = std::get_if<section_op::Conflict>(&operation.op)) {
                                          touched.push_back(ExGuid{c->creation.guid, 1});
                                        }
                                        return apply_section_op(section, author, operation.op);
                                      },
                                  },
                                  op);
    if (!applied) return applied;
  }
  std::ranges::sort(touched);
  const auto repeats = std::ranges::unique(touched);
  touched.erase(repeats.begin(), repeats.end());
  for (const ExGuid& space : touched) {
    if (auto finished = finish_page(section, space); !finished) return finished;
  }
  return {};
}

// Whether finishing the single page of an untracked edit would write its recording list: a list left out
// of step (by a file another program wrote) would otherwise be written after the operation, and a
// failure there would leave the operation's change behind.
bool needs_finishing_change(OpenSection& section, const Edit& edit) {
  const auto* page = std::get_if<op::Page>(&edit.ops.front());
  if (!page) return false;
  // The operation makes the working revision anyway; a space without one fails in the operation.
  auto working = working_revision(section, page->space);
  return working && recording_list_change(**working).has_value();
}

}  // namespace

bool edit_is_tracked(const Edit& edit) {
  if (edit.ops.size() != 1) return edit.ops.size() > 1;
  const auto* page = std::get_if<op::Page>(&edit.ops.front());
  return !page || !applies_one_batch(page->op);
}

Expected<void, PageEditError> apply_ops(OpenSection& section, std::string_view author, const Edit& edit) {
  if (author.find('\0') != std::string_view::npos) {
    return std::unexpected(PageEditError(page_edit_error::Fixed{kAuthorWithNul}));
  }
  for (const Op& op : edit.ops) {
    const char* refusal = std::visit([](const auto& o) { return op_text_refusal(o.op); }, op);
    if (refusal) return std::unexpected(PageEditError(page_edit_error::Fixed{refusal}));
  }
  if (edit.ops.empty()) return {};
  // A section whose earlier change stopped half-way holds nothing an edit could be built on or rolled
  // back to; it stays refused until it is opened again.
  if (section.failed) return std::unexpected(PageEditError(page_edit_error::Store{Error{0, kFailedEditLeftSection}}));
  // Opened without its password, the section holds its objects encrypted: no edit could read them, and a
  // batch stopped half-way would leave the section failed.
  if (section.locked) return std::unexpected(PageEditError(page_edit_error::Fixed{kLockedSection}));

  if (edit_is_tracked(edit) || needs_finishing_change(section, edit)) {
    std::optional<OpFailure> failure;
    auto applied = apply_edit(section, edit.at, [&](OpenSection& held) -> Result<void> {
      auto done = apply_operations(held, author, edit);
      if (done) return {};
      failure = std::move(done.error());
      return fail("The edit was taken back", 0);
    });
    if (applied) return {};
    if (!failure) return std::unexpected(PageEditError(page_edit_error::Fixed{applied.error().message}));
    return std::visit(overloaded{
                          [](const Error& error) -> Expected<void, PageEditError> {
                            return std::unexpected(PageEditError(page_edit_error::Fixed{error.message}));
                          },
                          [](const PageEditError& error) -> Expected<void, PageEditError> {
                            return std::unexpected(error);
                          },
                      },
                      *failure);
  }

  const ScopedEditTimeOverride time(edit.at);
  auto applied = apply_operations(section, author, edit);
  if (applied) return {};
  return std::visit(overloaded{
                        [&](const Error& error) -> Expected<void, PageEditError> {
                          if (section.failed) return std::unexpected(PageEditError(page_edit_error::Store{error}));
                          return std::unexpected(PageEditError(page_edit_error::Fixed{error.message}));
                        },
                        [](const PageEditError& error) -> Expected<void, PageEditError> {
                          return std::unexpected(error);
                        },
                    },
                    applied.error());
}

Expected<ExGuid, OpFailure> paragraph_text_object(const PageOpContext& context, const ExGuid& paragraph) {
  auto working = working_revision(context.section, context.space);
  if (!working) return std::unexpected(OpFailure(working.error()));
  const auto& decoded = (*working)->view.decoded.objects;
  const auto found = decoded.find(paragraph);
  // A paragraph's content is its content list; nested paragraphs are its children and do not count.
  if (found != decoded.end() && found->second.contents.size() == 1) {
    const ExGuid child = found->second.contents.front();
    const auto text = decoded.find(child);
    if (text != decoded.end() && kind_of<kind::RichText>(text->second)) return child;
  }
  return std::unexpected(OpFailure(PageEditError(page_edit_error::Fixed{"Select a paragraph holding text"})));
}

OpResult require_new_identity(const PageOpContext& context, const ExGuid& identity) {
  if (identity.guid.is_zero()) return already_exists(identity);
  auto working = working_revision(context.section, context.space);
  if (!working) return bare(working.error());
  if ((*working)->objects.revision.objects.contains(identity)) return already_exists(identity);
  return {};
}

Result<std::vector<std::pair<ExGuid, std::vector<ExGuid>>>> child_lists(std::span<const ExGuid> identities,
                                                                        const DecodedRevision& decoded) {
  std::vector<std::pair<ExGuid, std::vector<ExGuid>>> out;
  out.reserve(identities.size());
  for (const ExGuid& id : identities) {
    const auto found = decoded.objects.find(id);
    if (found == decoded.objects.end()) return fail("Page content is unavailable", 0);
    out.emplace_back(id, found->second.children);
  }
  return out;
}

}  // namespace onestore
