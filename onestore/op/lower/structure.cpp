// Not yet lowered: only the table and paragraph-object steps run.
#include "onestore/op/lower/structure.hpp"

#include "onestore/op/lower/objects.hpp"
#include "onestore/op/lower/table.hpp"

namespace onestore {

Result<void> lower_structural_edits(LoweringContext& context, const IndexedPage& before, const IndexedPage& after,
                                    const ChildrenMap& children) {
  (void)children;
  if (auto tables = lower_table_edits(context, before, after); !tables) return tables;
  return lower_paragraph_objects(context, before, after);
}

}  // namespace onestore
