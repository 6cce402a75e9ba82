// The merge loop: the context taken once at the start (both page lists and revision maps, the pages the
// remote moved), then each queued edit's operations in order, page states built lazily and kept for the
// run so that later operations of a page see the hunks earlier ones moved.
#include "notebook/merge/merge.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "notebook/merge/context.hpp"
#include "notebook/merge/order.hpp"
#include "notebook/merge/page_ops.hpp"
#include "notebook/merge/section_ops.hpp"
#include "onestore/op/apply.hpp"
#include "onestore/support/overloaded.hpp"

namespace notebook {

using onestore::ExGuid;
namespace po = onestore::page_op;
namespace so = onestore::section_op;

namespace {

// The page a creation, import or conflict copy makes.
std::optional<ExGuid> created_page(const onestore::Op& op) {
  const auto* section = std::get_if<onestore::op::Section>(&op);
  if (!section) return std::nullopt;
  return std::visit(onestore::overloaded{
                        [](const so::Create& create) -> std::optional<ExGuid> { return ExGuid{create.creation.guid, 1}; },
                        [](const so::Import& import) -> std::optional<ExGuid> { return ExGuid{import.creation.guid, 1}; },
                        [](const so::Conflict& conflict) -> std::optional<ExGuid> {
                          return ExGuid{conflict.creation.guid, 1};
                        },
                        [](const auto&) -> std::optional<ExGuid> { return std::nullopt; },
                    },
                    section->op);
}

class Merge {
 public:
  Merge(onestore::OpenSection& base, onestore::OpenSection& remote, const std::set<ExGuid>& left_out)
      : base_(base), remote_(remote), left_out_(left_out) {}

  NotebookResult<void> start() {
    context_.base_revisions = space_revisions(base_);
    context_.remote_revisions = space_revisions(remote_);
    auto base_pages = page_order(base_);
    if (!base_pages) return notebook_fail(base_pages.error());
    auto remote_pages = page_order(remote_);
    if (!remote_pages) return notebook_fail(remote_pages.error());
    context_.base_pages = std::move(*base_pages);
    context_.remote_pages = std::move(*remote_pages);
    context_.local_order = context_.base_pages;
    auto moved = moved_pages(base_, remote_);
    if (!moved) return notebook_fail(moved.error());
    context_.moved = std::move(*moved);
    return {};
  }

  NotebookResult<void> replay(const QueuedEdit& queued) {
    std::vector<onestore::Op> kept;
    bool changed = false;
    for (std::size_t index = 0; index < queued.edit.ops.size(); ++index) {
      const onestore::Op& op = queued.edit.ops[index];
      const Tie tie = queued.started_carets.contains(index) ? Tie::Behind : Tie::InFront;
      auto outcome = std::visit(onestore::overloaded{
                                    [&](const onestore::op::Page& page) {
                                      return replay_page_op(queued, page, tie, kept);
                                    },
                                    [&](const onestore::op::Section& section) {
                                      return replay_section_op(queued, section, kept);
                                    },
                                },
                                op);
      if (!outcome) return std::unexpected(outcome.error());
      changed = changed || *outcome;
    }
    if (changed) outcome_.rebased.push_back(RebasedEdit{queued.id, std::move(kept), queued.edit.at});
    return {};
  }

  MergeOutcome finish() && {
    outcome_.moved = std::move(context_.moved);
    for (auto& [page, state] : states_) {
      if (state.changed && !inexact_.contains(page)) outcome_.carried.emplace(page, std::move(state.changed->hunks));
    }
    return std::move(outcome_);
  }

 private:
  // Each gives whether the edit changed: the operation was not kept, or was kept in another form.
  NotebookResult<bool> replay_page_op(const QueuedEdit& queued, const onestore::op::Page& page, Tie tie,
                                      std::vector<onestore::Op>& kept) {
    if (left_out_.contains(page.space)) {
      inexact_.insert(page.space);
      return true;
    }
    const std::vector<ExGuid> targets = op_targets(page.op);
    if (const auto conflicting = outcome_.conflicts.find(page.space); conflicting != outcome_.conflicts.end()) {
      const std::set<ExGuid>& objects = conflicting->second.objects;
      if (std::ranges::any_of(targets, [&](const ExGuid& target) { return objects.contains(target); })) {
        return conflict(queued, page.space, targets);
      }
    }
    if (!context_.created.contains(page.space) && !order_holds(context_.remote_pages, page.space)) {
      return conflict(queued, page.space, targets);
    }
    auto state = page_state(page.space);
    if (!state) return std::unexpected(state.error());
    onestore::op::Page rebased = page;
    if ((*state)->changed) {
      switch (rebase_page_op(*(*state)->changed, rebased.op, tie)) {
        case Verdict::Apply: break;
        case Verdict::Drop:
          inexact_.insert(page.space);
          return true;
        case Verdict::Conflict: return conflict(queued, page.space, targets);
      }
    }
    const onestore::Op op = rebased;
    auto applied = apply_single_op(remote_, queued, op, context_.created);
    if (!applied) return std::unexpected(applied.error());
    if (!*applied) return conflict(queued, page.space, targets);
    kept.push_back(op);
    return !(rebased == page);
  }

  NotebookResult<bool> replay_section_op(const QueuedEdit& queued, const onestore::op::Section& section,
                                         std::vector<onestore::Op>& kept) {
    auto rebased = rebase_section_op(remote_, context_, section.op);
    if (!rebased) return std::unexpected(rebased.error());
    if (!*rebased) return true;
    const onestore::Op op = onestore::op::Section{std::move(**rebased)};
    auto applied = apply_single_op(remote_, queued, op, context_.created);
    if (!applied) return std::unexpected(applied.error());
    if (!*applied) return true;
    const bool changed = !(std::get<onestore::op::Section>(op) == section);
    kept.push_back(op);
    return changed;
  }

  // Records the operation's targets as conflicting on the page; the operation is not kept.
  bool conflict(const QueuedEdit& queued, const ExGuid& page, const std::vector<ExGuid>& targets) {
    inexact_.insert(page);
    auto [entry, inserted] = outcome_.conflicts.try_emplace(page, ConflictingPage{queued.author, {}, {}});
    entry->second.objects.insert(targets.begin(), targets.end());
    entry->second.edits.insert(queued.id);
    return true;
  }

  NotebookResult<PageMergeState*> page_state(const ExGuid& page) {
    if (const auto found = states_.find(page); found != states_.end()) return &found->second;
    auto state = page_merge_state(base_, remote_, page, context_.base_revisions, context_.remote_revisions);
    if (!state) return std::unexpected(state.error());
    return &states_.emplace(page, std::move(*state)).first->second;
  }

  onestore::OpenSection& base_;
  onestore::OpenSection& remote_;
  const std::set<ExGuid>& left_out_;
  MergeContext context_;
  std::map<ExGuid, PageMergeState> states_;
  std::set<ExGuid> inexact_;  // pages with an operation left out, dropped or conflicting: their hunks tell no places
  MergeOutcome outcome_;
};

}  // namespace

std::vector<ExGuid> op_targets(const onestore::PageOp& op) {
  return std::visit(
      onestore::overloaded{
          [](const po::Text& o) { return std::vector<ExGuid>{o.text}; },
          [](const po::Format& o) { return std::vector<ExGuid>{o.text}; },
          [](const po::Link& o) { return std::vector<ExGuid>{o.text}; },
          [](const po::Equation& o) { return std::vector<ExGuid>{o.text}; },
          [](const po::Date& o) {
            std::vector<ExGuid> fields;
            for (const onestore::DateText& field : o.fields) fields.push_back(field.first);
            return fields;
          },
          [](const po::Color&) { return std::vector<ExGuid>{}; },
          [](const po::RuleLines&) { return std::vector<ExGuid>{}; },
          [](const po::Insert& o) { return std::vector<ExGuid>{o.container}; },
          [](const po::Split& o) { return std::vector<ExGuid>{o.text}; },
          [](const po::Join& o) { return std::vector<ExGuid>{o.left, o.right}; },
          [](const po::Move& o) { return std::vector<ExGuid>{o.object}; },
          [](const po::Delete& o) { return std::vector<ExGuid>{o.object}; },
          [](const po::Level& o) { return std::vector<ExGuid>{o.paragraph}; },
          [](const po::Outline& o) { return std::vector<ExGuid>{o.object}; },
          [](const po::Paragraph& o) { return std::vector<ExGuid>{o.paragraph}; },
          [](const po::Style& o) { return std::vector<ExGuid>{o.paragraph}; },
          [](const po::Unstyle& o) { return std::vector<ExGuid>{o.paragraph}; },
          [](const po::Restyle&) { return std::vector<ExGuid>{}; },
          [](const po::Media& o) { return std::vector<ExGuid>{o.paragraph}; },
          [](const po::List& o) { return std::vector<ExGuid>{o.paragraph}; },
          [](const po::Tags& o) { return std::vector<ExGuid>{o.target}; },
          [](const po::Add& o) { return std::vector<ExGuid>{onestore::page_object_id(o.object)}; },
          [](const po::Picture& o) { return std::vector<ExGuid>{o.picture}; },
          [](const po::Attachment& o) { return std::vector<ExGuid>{o.attachment}; },
          [](const po::Strokes& o) { return std::vector<ExGuid>{o.ink}; },
          [](const po::Table& o) {
            if (const auto* row = std::get_if<onestore::table_edit::DeleteRow>(&o.edit)) return std::vector<ExGuid>{row->row};
            if (const auto* cell = std::get_if<onestore::table_edit::Cell>(&o.edit)) return std::vector<ExGuid>{cell->cell};
            return std::vector<ExGuid>{o.table};
          },
      },
      op);
}

NotebookResult<bool> apply_single_op(onestore::OpenSection& remote, const QueuedEdit& queued, const onestore::Op& op,
                                     std::set<ExGuid>& created) {
  auto applied = onestore::apply_ops(remote, queued.author, onestore::Edit{queued.edit.at, {op}});
  if (!applied) {
    if (!remote.failed) return false;
    if (const auto* store = std::get_if<onestore::page_edit_error::Store>(&applied.error())) {
      return notebook_fail(store->error);
    }
    // The failed-edit flag comes with a store failure; any other form still means the section is lost.
    if (const auto* fixed = std::get_if<onestore::page_edit_error::Fixed>(&applied.error())) {
      return notebook_fail(onestore::Error{0, fixed->text});
    }
    return notebook_fail(onestore::Error{0, onestore::kFailedEditLeftSection});
  }
  if (const auto page = created_page(op)) created.insert(*page);
  return true;
}

NotebookResult<MergeOutcome> merge_page_edits(onestore::OpenSection& base, onestore::OpenSection& remote,
                                              std::span<const QueuedEdit> queued, const std::set<ExGuid>& left_out) {
  Merge merge(base, remote, left_out);
  if (auto started = merge.start(); !started) return std::unexpected(started.error());
  for (const QueuedEdit& edit : queued) {
    if (auto replayed = merge.replay(edit); !replayed) return std::unexpected(replayed.error());
  }
  return std::move(merge).finish();
}

}  // namespace notebook
