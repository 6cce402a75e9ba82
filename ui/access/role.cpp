#include "ui/access/role.hpp"

namespace ui {

Orientation group_orientation(const AccessNode& node) {
  switch (node.role) {
    case access_role::TabList:
    case access_role::Toolbar: return node.orientation.value_or(Orientation::Horizontal);
    case access_role::RadioGroup:
    case access_role::Tree: return node.orientation.value_or(Orientation::Vertical);
    default: return Orientation::None;
  }
}

}  // namespace ui
