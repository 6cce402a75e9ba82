#include "onestore/page/build.hpp"

#include <cmath>
#include <cstring>
#include <set>
#include <span>
#include <vector>

#include "onestore/document/rich_text.hpp"
#include "onestore/page/ink/ink.hpp"
#include "onestore/page/text/unicode.hpp"
#include "onestore/section/titles.hpp"
#include "onestore/read/properties.hpp"
#include "onestore/support/overloaded.hpp"
#include "onestore/support/text.hpp"

namespace onestore {

namespace {

constexpr std::uint32_t kPageIdentity = 0x1C001C30;
constexpr std::uint32_t kPageCreated = 0x18001C65;
constexpr std::uint32_t kPageColor = 0x14001D2A;
constexpr std::uint32_t kRuleLines = 0x14001CD3;
constexpr std::uint32_t kRuleSpacing = 0x14001CD4;
constexpr std::uint32_t kRuleColor = 0x14001CD5;
constexpr std::uint32_t kRuleGrid = 0x14001CD6;
constexpr std::uint32_t kGridSpacing = 0x14001CD7;
constexpr std::uint32_t kVerticalColor = 0x14001CD8;
constexpr std::uint32_t kMinOutlineWidth = 0x14001CEC;
constexpr std::uint32_t kTitleText = 0x88001CB4;
constexpr std::uint32_t kTitleDate = 0x88001CB5;
constexpr std::uint32_t kTitleTime = 0x88001C87;
constexpr std::uint32_t kDisplayData = 0x200034C8;
constexpr std::uint32_t kPrintoutPage = 0x14001DF9;
constexpr std::uint32_t kRecognizedText = 0x1C001C22;
constexpr std::uint32_t kImageFilename = 0x1C001DD7;
constexpr std::uint32_t kRecognizedKept[] = {0x1C001D61, 0x10001CFE};
constexpr std::uint32_t kPrintoutKept[] = {0x1C001DD7, 0x1C001DFB, 0x1C001DFC, 0x14003480, 0x14003481, 0x1C001D84};
constexpr std::uint32_t kMetadataRole = 2;
constexpr std::uint32_t kMaxTableDepth = 64;

std::span<const ExtraProperty> root_properties(const DocumentObject& object) {
  return object.extra.empty() ? std::span<const ExtraProperty>{} : object.extra[0];
}

const ExtraProperty* first_property(const DocumentObject& object, std::uint32_t word) {
  for (const ExtraProperty& property : root_properties(object)) {
    if (property.id == word) return &property;
  }
  return nullptr;
}

bool has_property(const DocumentObject& object, std::uint32_t word) { return first_property(object, word) != nullptr; }

// A stored object's note tags as the model holds them: without the place of each tag's property set
// among the object's sets. That place is the store's to give (the writer numbers the sets anew), and a
// model keeping it would differ from every page it was stored as.
std::vector<Tag> model_tags(const std::vector<Tag>& stored) {
  std::vector<Tag> tags = stored;
  for (Tag& tag : tags) tag.extra_set = 0;
  return tags;
}

// The bytes of the first property `word`, when it holds exactly `size` bytes; `present` tells whether
// the property exists at all.
std::optional<ByteView> first_bytes(const DocumentObject& object, std::uint32_t word, std::size_t size,
                                    bool* present = nullptr) {
  const ExtraProperty* property = first_property(object, word);
  if (present) *present = property != nullptr;
  if (!property) return std::nullopt;
  const auto* bytes = std::get_if<extra_value::Bytes>(&property->value);
  if (!bytes || bytes->bytes.size() != size) return std::nullopt;
  return bytes->bytes;
}

std::optional<std::uint32_t> first_u32(const DocumentObject& object, std::uint32_t word) {
  auto bytes = first_bytes(object, word, 4);
  if (!bytes) return std::nullopt;
  return load_u32(bytes->data());
}

std::optional<float> first_float(const DocumentObject& object, std::uint32_t word) {
  auto bytes = first_bytes(object, word, 4);
  if (!bytes) return std::nullopt;
  float v;
  std::memcpy(&v, bytes->data(), 4);
  return v;
}

std::uint32_t rgb_color(std::uint32_t v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }

// UTF-16LE decoded leniently: an unpaired surrogate becomes U+FFFD, a last odd byte is dropped.
std::string lenient_utf16(ByteView bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = load_u16(bytes.data() + 2 * i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = load_u16(bytes.data() + 2 * i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u);
  }
  return out;
}

const DocumentObject* metadata_object(const DecodedRevision& revision) {
  auto root = revision.roots.find(kMetadataRole);
  if (root == revision.roots.end()) return nullptr;
  auto found = revision.objects.find(root->second);
  if (found == revision.objects.end() || !kind_of<kind::Metadata>(found->second)) return nullptr;
  return &found->second;
}

// The stored title of a page: the metadata's, else the page's alternate title.
std::optional<std::string> stored_title(const DecodedRevision& revision, const kind::Page& page) {
  if (const DocumentObject* metadata = metadata_object(revision)) {
    if (const auto& title = kind_of<kind::Metadata>(*metadata)->title) return visible_text(*title);
  }
  if (page.alternate_title) return visible_text(*page.alternate_title);
  return std::nullopt;
}

Result<std::optional<SharedBytes>> file_data(const DecodedRevision& revision, const std::optional<ExGuid>& id,
                                            const char* missing, const char* wrong_type) {
  if (!id) return std::optional<SharedBytes>{};
  auto found = revision.objects.find(*id);
  if (found == revision.objects.end()) return fail(missing, 0);
  const auto* file = kind_of<kind::File>(found->second);
  if (!file) return fail(wrong_type, 0);
  if (!file->payload) return std::optional<SharedBytes>{};
  return std::optional<SharedBytes>{SharedBytes(*file->payload)};
}

// The state of one build.
class Builder {
 public:
  Builder(const DecodedRevision& revision, const StoredObjects* stored) : revision_(revision), stored_(stored) {}

  Result<Page> build(const ExGuid& page_id);

 private:
  struct Walked {
    std::vector<PageParagraph> paragraphs;
    std::vector<Unsupported> unsupported;
  };

  const DocumentObject* find(const ExGuid& id) const {
    auto found = revision_.objects.find(id);
    return found == revision_.objects.end() ? nullptr : &found->second;
  }
  bool first_sight(const ExGuid& id) { return seen_.insert(id).second; }
  // A page-level outline or picture stands where the page puts what names no place of its own: at the
  // margin origin, coordinate by coordinate. A title's outlines are stacked by the title instead.
  void place_by_default(Layout& layout) const {
    if (!layout.x) layout.x = default_position_.first;
    if (!layout.y) layout.y = default_position_.second;
  }

  Result<void> walk_page(const DocumentObject& page);
  Result<Outline> build_outline(const ExGuid& id, const DocumentObject& object);
  Result<Walked> walk_paragraphs(const DocumentObject& container, const Format& inherited, std::uint32_t depth);
  Result<const DocumentObject*> paragraph_style(const ExGuid& id);
  Result<TextObject> text_object(const ExGuid& id, const DocumentObject& object, const Format& format);
  Result<std::optional<DateField>> date_field(const ExGuid& id, const DocumentObject& object) const;
  Result<Table> table(const ExGuid& id, const DocumentObject& object, const Format& format, std::uint32_t depth);
  Result<void> add_definition(const ExGuid& id, bool list);
  Result<void> add_tag_definitions(const std::vector<Tag>& tags);

  const DecodedRevision& revision_;
  const StoredObjects* stored_;
  std::set<ExGuid> seen_;
  std::map<ExGuid, Definition> definitions_;
  std::vector<PageObject> objects_;
  Point default_position_;
};

Result<Page> Builder::build(const ExGuid& page_id) {
  const DocumentObject* object = find(page_id);
  if (!object) return fail("Missing canvas page", 0);
  const auto* page_kind = kind_of<kind::Page>(*object);
  if (!page_kind) return fail("Canvas root is not a page", 0);

  Page page;
  page.title = stored_title(revision_, *page_kind).value_or(std::string());
  if (const DocumentObject* metadata = metadata_object(revision_)) {
    if (auto identity = first_bytes(*metadata, kPageIdentity, 16)) page.identity = guid_from_bytes(*identity);
    bool present = false;
    auto created = first_bytes(*metadata, kPageCreated, 8, &present);
    if (present && !created) return fail("The page creation date is damaged", 0);
    if (created) page.created = load_u64(created->data());
  }
  page.margin_origin = {page_kind->margin_origin_x.value_or(36.0f), page_kind->margin_origin_y.value_or(14.4f)};
  default_position_ = page.margin_origin;
  page.rtl = page_kind->rtl.value_or(false);
  bool color_present = false;
  auto color = first_bytes(*object, kPageColor, 4, &color_present);
  if (color_present && !color) return fail("The page color is damaged", 0);
  if (color) page.color = load_u32(color->data());

  if (first_bytes(*object, kRuleLines, 4)) {
    std::optional<VerticalRule> vertical;
    if (first_u32(*object, kRuleGrid) == 1u) {
      auto spacing = first_float(*object, kGridSpacing);
      auto grid_color = first_u32(*object, kVerticalColor);
      if (spacing && grid_color) vertical = vertical_rule::Grid{*spacing, rgb_color(*grid_color)};
    } else if (auto margin = first_u32(*object, kVerticalColor)) {
      vertical = vertical_rule::Margin{rgb_color(*margin)};
    }
    auto spacing = first_float(*object, kRuleSpacing);
    auto line_color = first_u32(*object, kRuleColor);
    if (vertical && spacing && *spacing > 0.0f && line_color) {
      page.rule_lines = RuleLines{*spacing, rgb_color(*line_color), std::move(*vertical)};
    }
  }

  if (auto walked = walk_page(*object); !walked) return std::unexpected(walked.error());
  page.objects = std::move(objects_);
  page.definitions = std::move(definitions_);
  return page;
}

Result<void> Builder::walk_page(const DocumentObject& page) {
  struct Item {
    ExGuid id;
    std::optional<std::size_t> title;  // index of the title among the page's objects
  };
  // Taken from the back: pushed in reverse, so stored order comes out first.
  std::vector<Item> pending;
  for (auto it = page.structure.rbegin(); it != page.structure.rend(); ++it) pending.push_back({*it, std::nullopt});
  for (auto it = page.children.rbegin(); it != page.children.rend(); ++it) pending.push_back({*it, std::nullopt});
  while (!pending.empty()) {
    const Item item = pending.back();
    pending.pop_back();
    if (!first_sight(item.id)) return fail("Repeated canvas page object", 0);
    const DocumentObject* object = find(item.id);
    if (!object) return fail("Missing canvas page object", 0);
    if (item.title && !kind_of<kind::Outline>(*object)) return fail("Canvas title child is not an outline", 0);

    if (kind_of<kind::Title>(*object)) {
      const std::size_t index = objects_.size();
      objects_.push_back(Title{item.id, std::nullopt, object->layout, {}});
      for (auto it = object->children.rbegin(); it != object->children.rend(); ++it) pending.push_back({*it, index});
    } else if (kind_of<kind::Outline>(*object)) {
      if (item.title && has_property(*object, kTitleDate)) {
        Title& title = std::get<Title>(objects_[*item.title]);
        if (title.date) return fail("The page has more than one date field", 0);
        title.date = item.id;
      }
      auto outline = build_outline(item.id, *object);
      if (!outline) return std::unexpected(outline.error());
      if (item.title) {
        std::get<Title>(objects_[*item.title]).outlines.push_back(std::move(*outline));
      } else {
        place_by_default(outline->layout);
        objects_.push_back(std::move(*outline));
      }
    } else if (kind_of<kind::Image>(*object)) {
      if (auto r = add_tag_definitions(object->tags); !r) return r;
      auto image = build_image(revision_, item.id, *object);
      if (!image) return std::unexpected(image.error());
      place_by_default(image->layout);
      objects_.push_back(std::move(*image));
    } else if (kind_of<kind::Attachment>(*object)) {
      if (auto r = add_tag_definitions(object->tags); !r) return r;
      auto attachment = build_attachment(revision_, item.id, *object);
      if (!attachment) return std::unexpected(attachment.error());
      objects_.push_back(std::move(*attachment));
    } else if (kind_of<kind::Ink>(*object)) {
      auto ink = decode_ink(revision_.objects, item.id, *object);
      if (!ink) return std::unexpected(ink.error());
      objects_.push_back(std::move(*ink));
    } else {
      objects_.push_back(Unsupported{item.id, object->jcid, object->layout});
    }
  }
  return {};
}

Result<Outline> Builder::build_outline(const ExGuid& id, const DocumentObject& object) {
  Outline outline;
  outline.id = id;
  if (const ExtraProperty* width = first_property(object, kMinOutlineWidth)) {
    const auto* bytes = std::get_if<extra_value::Bytes>(&width->value);
    if (!bytes || bytes->bytes.size() != 4) return fail("Invalid canvas minimum outline width", 0);
    float v;
    std::memcpy(&v, bytes->bytes.data(), 4);
    const float points = v * 36.0f;
    if (!(points > 0.0f) || !std::isfinite(points)) return fail("Invalid canvas minimum outline width", 0);
    outline.min_width = points;
  }
  outline.title = has_property(object, kTitleText);
  for (const ExGuid& child : object.children) {
    if (outline.title) break;
    if (const DocumentObject* element = find(child)) outline.title = has_property(*element, kTitleText);
  }
  outline.layout = object.layout;
  outline.indents = kind_of<kind::Outline>(object)->indents;
  auto walked = walk_paragraphs(object, object.format, 0);
  if (!walked) return std::unexpected(walked.error());
  outline.paragraphs = std::move(walked->paragraphs);
  outline.unsupported = std::move(walked->unsupported);
  return outline;
}

Result<const DocumentObject*> Builder::paragraph_style(const ExGuid& id) {
  const DocumentObject* style = find(id);
  if (!style) return fail("Missing canvas paragraph style", 0);
  if (!kind_of<kind::Style>(*style)) return fail("Canvas paragraph style has the wrong type", 0);
  return style;
}

Result<Builder::Walked> Builder::walk_paragraphs(const DocumentObject& container, const Format& inherited,
                                                 std::uint32_t depth) {
  struct Item {
    ExGuid id;
    std::optional<ExGuid> parent;
    std::uint32_t level;
    Format inherited;
  };
  Walked walked;
  std::vector<Item> pending;
  const std::uint32_t base = child_level(container);
  for (auto it = container.children.rbegin(); it != container.children.rend(); ++it) {
    pending.push_back({*it, std::nullopt, base, inherited});
  }
  while (!pending.empty()) {
    Item item = std::move(pending.back());
    pending.pop_back();
    if (!first_sight(item.id)) return fail("Repeated canvas outline object", 0);
    const DocumentObject* element = find(item.id);
    if (!element) return fail("Missing canvas outline object", 0);
    // An element stands at its container's level; its own stored level says how much deeper its
    // children (or a group's members) lie.
    const std::uint64_t sum = std::uint64_t{item.level} + child_level(*element);
    if (sum > 0xFFFFFFFFull) return fail("Canvas outline level overflow", 0);
    const auto children_level = static_cast<std::uint32_t>(sum);

    if (kind_of<kind::OutlineGroup>(*element)) {
      const Format group = merge_format(element->format, item.inherited);
      for (auto it = element->children.rbegin(); it != element->children.rend(); ++it) {
        pending.push_back({*it, item.parent, children_level, group});
      }
      continue;
    }
    const auto* paragraph_kind = kind_of<kind::Paragraph>(*element);
    if (!paragraph_kind) {
      walked.unsupported.push_back(Unsupported{item.id, element->jcid, element->layout});
      continue;
    }

    static const Format kNoFormat;
    const Format* style_format = &kNoFormat;
    std::optional<ExGuid> style = paragraph_kind->paragraph_style;
    if (style) {
      auto found = paragraph_style(*style);
      if (!found) return std::unexpected(found.error());
      style_format = &(*found)->format;
    }
    Format format = merge_format(merge_format(element->format, *style_format), item.inherited);

    if (element->contents.size() != 1) return fail("A paragraph must contain one content object", 0);
    const ExGuid content_id = element->contents.front();
    if (!first_sight(content_id)) return fail("Repeated canvas paragraph content", 0);
    const DocumentObject* content_object = find(content_id);
    if (!content_object) return fail("Missing canvas paragraph content", 0);

    PageParagraph paragraph;
    paragraph.id = item.id;
    paragraph.parent = item.parent;
    paragraph.level = item.level;
    paragraph.media = MediaIndex{content_object->media, content_object->media_time};
    const std::vector<Tag>* content_tags = nullptr;
    if (kind_of<kind::Ink>(*content_object)) {
      auto ink = decode_ink(revision_.objects, content_id, *content_object);
      if (!ink) return std::unexpected(ink.error());
      paragraph.content = std::move(*ink);
    } else if (const auto* rich = kind_of<kind::RichText>(*content_object)) {
      auto text = text_object(content_id, *content_object, format);
      if (!text) return std::unexpected(text.error());
      if (rich->paragraph_style) style = rich->paragraph_style;
      paragraph.content = std::move(*text);
      content_tags = &content_object->tags;
    } else if (kind_of<kind::Table>(*content_object)) {
      auto built = table(content_id, *content_object, format, depth);
      if (!built) return std::unexpected(built.error());
      paragraph.content = std::move(*built);
      content_tags = &content_object->tags;
    } else if (kind_of<kind::Image>(*content_object)) {
      auto image = build_image(revision_, content_id, *content_object);
      if (!image) return std::unexpected(image.error());
      paragraph.content = std::move(*image);
      content_tags = &content_object->tags;
    } else if (kind_of<kind::Attachment>(*content_object)) {
      auto attachment = build_attachment(revision_, content_id, *content_object);
      if (!attachment) return std::unexpected(attachment.error());
      paragraph.content = std::move(*attachment);
      content_tags = &content_object->tags;
    } else {
      paragraph.content = Unsupported{content_id, content_object->jcid, content_object->layout};
    }

    for (const ExGuid& list : paragraph_kind->lists) {
      if (auto r = add_definition(list, true); !r) return std::unexpected(r.error());
    }
    if (auto r = add_tag_definitions(element->tags); !r) return std::unexpected(r.error());
    if (content_tags) {
      if (auto r = add_tag_definitions(*content_tags); !r) return std::unexpected(r.error());
    }
    if (style) {
      auto found = paragraph_style(*style);
      if (!found) return std::unexpected(found.error());
      if (!definitions_.contains(*style)) definitions_.emplace(*style, Definition{(*found)->kind, (*found)->format});
    }

    paragraph.style = style;
    paragraph.lists = paragraph_kind->lists;
    paragraph.tags = model_tags(element->tags);
    paragraph.collapsed = paragraph_kind->collapse_state == 1;
    for (auto it = element->children.rbegin(); it != element->children.rend(); ++it) {
      pending.push_back({*it, item.id, children_level, format});
    }
    paragraph.format = std::move(format);
    walked.paragraphs.push_back(std::move(paragraph));
  }
  return walked;
}

Result<std::optional<DateField>> Builder::date_field(const ExGuid& id, const DocumentObject& object) const {
  std::optional<DateField> field;
  const auto consider = [&field](std::uint32_t word) -> Result<void> {
    if (word != kTitleDate && word != kTitleTime) return {};
    if (field) return fail("The page date field has conflicting roles", 0);
    field = word == kTitleDate ? DateField::Date : DateField::Time;
    return {};
  };
  if (!stored_) {
    for (const ExtraProperty& property : root_properties(object)) {
      if (auto r = consider(property.id); !r) return std::unexpected(r.error());
    }
    return field;
  }
  // Only texts the decoder marked may carry either flag.
  if (!kind_of<kind::RichText>(object)->boilerplate) return field;
  auto found = stored_->find(id);
  if (found == stored_->end()) return field;
  const auto* plain = std::get_if<object_data::Plain>(&found->second.data);
  if (!plain) return field;
  auto set = parse_property_set(plain->bytes);
  if (!set) return std::unexpected(set.error());
  for (const PropertyEntry& entry : set->sets[0]) {
    if (auto r = consider(entry.id); !r) return std::unexpected(r.error());
  }
  return field;
}

Result<TextObject> Builder::text_object(const ExGuid& id, const DocumentObject& object, const Format& format) {
  auto runs = decode_rich_text(revision_, id);
  if (!runs) return std::unexpected(runs.error());
  TextObject text;
  text.id = id;
  if (!runs->empty()) {
    PieceBuilder builder;
    for (const StyledRun& run : *runs) builder.add(run.text, merge_format(run.format, format));
    text.text = std::move(builder).finish();
  } else {
    static const Format kNoFormat;
    const Format* style_format = &kNoFormat;
    if (const auto& style = kind_of<kind::RichText>(object)->paragraph_style) {
      auto found = paragraph_style(*style);
      if (!found) return std::unexpected(found.error());
      style_format = &(*found)->format;
    }
    text.text = rich_text_with_format(std::string(), merge_format(merge_format(object.format, *style_format), format));
  }
  auto field = date_field(id, object);
  if (!field) return std::unexpected(field.error());
  text.date_field = *field;
  text.tags = model_tags(object.tags);
  return text;
}

Result<Table> Builder::table(const ExGuid& id, const DocumentObject& object, const Format& format,
                             std::uint32_t depth) {
  if (depth + 1 >= kMaxTableDepth + 1) return fail("Tables are nested too deeply", 0);
  const auto& stored = *kind_of<kind::Table>(object);
  const Format table_format = merge_format(object.format, format);
  const auto inconsistent = [] { return fail("Table dimensions are inconsistent", 0); };
  if (!stored.rows || *stored.rows == 0 || *stored.rows != object.children.size()) return inconsistent();
  if (!stored.columns || *stored.columns == 0 || *stored.columns != stored.widths.size()) return inconsistent();
  if (!stored.locked.empty() && stored.locked.size() != *stored.columns) return inconsistent();
  for (float width : stored.widths) {
    if (!std::isfinite(width) || !(width >= 36.0f)) return inconsistent();
  }

  Table out;
  out.id = id;
  out.rows.reserve(object.children.size());
  for (const ExGuid& row_id : object.children) {
    if (!first_sight(row_id)) return fail("Repeated canvas table row", 0);
    const DocumentObject* row = find(row_id);
    if (!row) return fail("Missing canvas table row", 0);
    if (!kind_of<kind::Row>(*row) || row->children.size() != *stored.columns) {
      return fail("Table row dimensions are inconsistent", 0);
    }
    TableRow built_row{row_id, {}};
    built_row.cells.reserve(row->children.size());
    for (const ExGuid& cell_id : row->children) {
      if (!first_sight(cell_id)) return fail("Repeated canvas table cell", 0);
      const DocumentObject* cell = find(cell_id);
      if (!cell) return fail("Missing canvas table cell", 0);
      if (cell->children.empty()) return fail("A table cell has no paragraphs", 0);
      const auto* cell_kind = kind_of<kind::Cell>(*cell);
      if (!cell_kind) return fail("A table row contains an invalid cell", 0);
      auto walked = walk_paragraphs(*cell, merge_format(cell->format, table_format), depth + 1);
      if (!walked) return std::unexpected(walked.error());
      built_row.cells.push_back(TableCell{cell_id, cell->layout, cell_kind->indents, cell_kind->shading,
                                          std::move(walked->paragraphs), std::move(walked->unsupported)});
    }
    out.rows.push_back(std::move(built_row));
  }
  out.columns.reserve(stored.widths.size());
  for (std::size_t i = 0; i < stored.widths.size(); ++i) {
    out.columns.push_back(TableColumn{stored.widths[i], stored.locked.empty() ? false : stored.locked[i]});
  }
  out.borders = stored.borders;
  out.layout = object.layout;
  out.tags = model_tags(object.tags);
  return out;
}

Result<void> Builder::add_definition(const ExGuid& id, bool list) {
  const DocumentObject* object = find(id);
  if (!object) return fail("Missing canvas list or tag definition", 0);
  const bool right = list ? kind_of<kind::List>(*object) != nullptr : kind_of<kind::TagDefinition>(*object) != nullptr;
  if (!right) return fail("Canvas list or tag definition has the wrong type", 0);
  definitions_.insert_or_assign(id, Definition{object->kind, object->format});
  return {};
}

Result<void> Builder::add_tag_definitions(const std::vector<Tag>& tags) {
  for (const Tag& tag : tags) {
    if (!tag.definition) continue;
    if (auto r = add_definition(*tag.definition, false); !r) return r;
  }
  return {};
}

// The stored objects of the space's active default revision, or none when they cannot be had.
std::optional<LoadedRevision> stored_revision(const Revisions* revisions, const ExGuid& space) {
  if (!revisions) return std::nullopt;
  auto loaded = load_active_default_revision(*revisions, space);
  if (!loaded) return std::nullopt;
  return std::move(*loaded);
}

}  // namespace

Result<Page> page_model(const DecodedRevision& revision, const ExGuid& page, const StoredObjects* stored) {
  return Builder(revision, stored).build(page);
}

Result<Page> page_model_of_space(const Document& document, const ExGuid& space, const Revisions* revisions) {
  auto pages = section_pages(document);
  if (!pages) return std::unexpected(pages.error());
  std::optional<ExGuid> kept;
  std::size_t count = 0;
  for (const SectionPage& page : *pages) {
    if (page.space != space) continue;
    ++count;
    kept = page.page;
  }
  if (count != 1) return fail("Choose an object space containing one active page", 0);
  auto revision = active_root_object(document, space);
  if (!revision) return std::unexpected(revision.error());
  const auto loaded = stored_revision(revisions, space);
  return page_model(**revision, *kept, loaded ? &loaded->objects : nullptr);
}

Result<Page> page_model_by_title(const Document& document, std::string_view title, const Revisions* revisions) {
  auto pages = section_pages(document);
  if (!pages) return std::unexpected(pages.error());
  std::optional<std::pair<const DecodedRevision*, SectionPage>> match;
  for (const SectionPage& page : *pages) {
    auto revision = active_root_object(document, page.space);
    if (!revision) return std::unexpected(revision.error());
    const DocumentObject* object = nullptr;
    if (auto found = (*revision)->objects.find(page.page); found != (*revision)->objects.end()) {
      object = &found->second;
    }
    const auto* page_kind = object ? kind_of<kind::Page>(*object) : nullptr;
    if (!page_kind) continue;
    const auto stored = stored_title(**revision, *page_kind);
    if (!stored || *stored != title) continue;
    if (match) return fail("More than one active page has the requested title", 0);
    match.emplace(*revision, page);
  }
  if (!match) return fail("No active page has the requested title", 0);
  const auto loaded = stored_revision(revisions, match->second.space);
  return page_model(*match->first, match->second.page, loaded ? &loaded->objects : nullptr);
}

std::optional<Guid> page_identity(const DecodedRevision& revision) {
  const DocumentObject* metadata = metadata_object(revision);
  if (!metadata) return std::nullopt;
  auto identity = first_bytes(*metadata, kPageIdentity, 16);
  if (!identity) return std::nullopt;
  return guid_from_bytes(*identity);
}

Result<Image> build_image(const DecodedRevision& revision, const ExGuid& id, const DocumentObject& object) {
  const auto* picture = kind_of<kind::Image>(object);
  if (!picture) end_on_broken("page model builder precondition", "build_image is given a picture");
  Image image;
  image.id = id;
  auto bytes = file_data(revision, picture->container, "Missing canvas image data", "Canvas image data has the wrong type");
  if (!bytes) return std::unexpected(bytes.error());
  image.bytes = std::move(*bytes);
  for (const ExtraProperty& property : root_properties(object)) {
    if (property.id != kDisplayData) continue;
    const auto* ids = std::get_if<extra_value::ObjectIds>(&property.value);
    if (!ids || ids->ids.empty()) continue;
    auto display = file_data(revision, ids->ids.front(), "Missing canvas image data", "Canvas image data has the wrong type");
    if (!display) return std::unexpected(display.error());
    image.display = std::move(*display);
    break;
  }
  image.alt = picture->alt;
  image.background = picture->background.value_or(false);
  image.link = picture->link;
  if (picture->picture_width && picture->picture_height) image.size = Point{*picture->picture_width, *picture->picture_height};
  if (picture->printout == true) {
    Printout printout;
    for (const ExtraProperty& property : root_properties(object)) {
      const auto* value = std::get_if<extra_value::Bytes>(&property.value);
      if (property.id == kPrintoutPage && value && value->bytes.size() == 4) {
        printout.page = load_u32(value->bytes.data());
        break;
      }
    }
    // The decoder took the file name; it is written back first, as stored, with its terminating zero.
    if (picture->filename) printout.stored.push_back(StoredProperty{kImageFilename, utf16le_bytes(*picture->filename)});
    for (const ExtraProperty& property : root_properties(object)) {
      const auto* value = std::get_if<extra_value::Bytes>(&property.value);
      if (!value || std::ranges::find(kPrintoutKept, property.id) == std::end(kPrintoutKept)) continue;
      printout.stored.push_back(StoredProperty{property.id, {value->bytes.begin(), value->bytes.end()}});
    }
    image.printout = std::move(printout);
  }
  for (const ExtraProperty& property : root_properties(object)) {
    const auto* value = std::get_if<extra_value::Bytes>(&property.value);
    if (property.id != kRecognizedText || !value) continue;
    std::string text = lenient_utf16(value->bytes);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    bool shown = false;
    for (std::size_t at = 0; at < text.size() && !shown;) {
      const Decoded d = decode_utf8(text, at);
      shown = !is_white_space(d.c);
      at += d.length;
    }
    if (shown) {
      Recognized recognized{std::move(text), {}};
      for (const ExtraProperty& kept : root_properties(object)) {
        const auto* kept_value = std::get_if<extra_value::Bytes>(&kept.value);
        if (!kept_value || std::ranges::find(kRecognizedKept, kept.id) == std::end(kRecognizedKept)) continue;
        recognized.stored.push_back(StoredProperty{kept.id, {kept_value->bytes.begin(), kept_value->bytes.end()}});
      }
      image.text = std::move(recognized);
    }
    break;
  }
  image.tags = model_tags(object.tags);
  image.layout = object.layout;
  return image;
}

Result<Attachment> build_attachment(const DecodedRevision& revision, const ExGuid& id, const DocumentObject& object) {
  const auto* stored = kind_of<kind::Attachment>(object);
  if (!stored) end_on_broken("page model builder precondition", "build_attachment is given an attachment");
  Attachment attachment;
  attachment.id = id;
  auto bytes = file_data(revision, stored->container, "Missing canvas attachment data",
                         "Canvas attachment data has the wrong type");
  if (!bytes) return std::unexpected(bytes.error());
  attachment.bytes = std::move(*bytes);
  auto preview = file_data(revision, stored->preview, "Missing canvas attachment data",
                           "Canvas attachment data has the wrong type");
  if (!preview) return std::unexpected(preview.error());
  attachment.preview = std::move(*preview);
  attachment.filename = stored->filename.value_or(std::string());
  if (stored->recording_id) {
    const std::uint32_t kind =
        stored->recording_type ? *stored->recording_type : recording_kind(attachment.filename).value_or(1);
    attachment.recording = Recording{*stored->recording_id, kind, stored->recording_duration};
  }
  attachment.source_path = stored->source_path;
  if (stored->icon_width && stored->icon_height) attachment.size = Point{*stored->icon_width, *stored->icon_height};
  attachment.layout = object.layout;
  attachment.tags = model_tags(object.tags);
  return attachment;
}

std::optional<std::pair<std::string, std::string>> page_date_texts(const Page& page) {
  for (const PageObject& object : page.objects) {
    const auto* title = std::get_if<Title>(&object);
    if (!title) continue;
    if (!title->date) return std::nullopt;
    for (const Outline& outline : title->outlines) {
      if (outline.id != *title->date) continue;
      if (outline.paragraphs.size() != 2) return std::nullopt;
      const auto* first = std::get_if<TextObject>(&outline.paragraphs[0].content);
      const auto* second = std::get_if<TextObject>(&outline.paragraphs[1].content);
      if (!first || !second) return std::nullopt;
      if (first->date_field == DateField::Time || second->date_field == DateField::Date) {
        return std::pair{second->text.text, first->text.text};
      }
      return std::pair{first->text.text, second->text.text};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace onestore
