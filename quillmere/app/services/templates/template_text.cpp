#include "quillmere/app/services/templates/template_text.hpp"

namespace quillmere {

std::expected<onestore::TextObject, onestore::Error> template_text_object(std::string text, onestore::Format format,
                                                                          const onestore::RandomSource& random) {
  auto guid = random();
  if (!guid) return std::unexpected(guid.error());
  format.font = std::string(kTemplateFont);
  format.font_size = kTemplateFontSize;
  return onestore::TextObject{onestore::ExGuid{*guid, 1}, std::nullopt,
                              onestore::rich_text_with_format(std::move(text), std::move(format)), {}};
}

void add_object_ops(std::vector<onestore::PageOp>& ops, std::vector<onestore::PageObject> objects,
                    std::optional<onestore::ExGuid> before) {
  ops.reserve(ops.size() + objects.size());
  for (onestore::PageObject& object : objects) ops.emplace_back(onestore::page_op::Add{std::move(object), before});
}

}  // namespace quillmere
