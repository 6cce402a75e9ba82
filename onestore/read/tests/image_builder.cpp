#include "onestore/support/checksum.hpp"
#include "onestore/read/tests/image_builder.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "onestore/read/header.hpp"
#include "onestore/read/objects.hpp"

namespace onestore::testing {

namespace {

[[noreturn]] void broken(const char* what) { end_on_broken("image builder invariant", what); }

void put_u32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}
void put_u64(std::vector<std::uint8_t>& v, std::size_t at, std::uint64_t x) {
  for (int i = 0; i < 8; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}
void put_guid(std::vector<std::uint8_t>& v, std::size_t at, const Guid& g) {
  std::copy(g.bytes.begin(), g.bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<std::uint8_t> md5(ByteView bytes) {
  std::vector<std::uint8_t> out(16);
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_md5(), nullptr) != 1 || len != 16) {
    broken("MD5 failed");
  }
  return out;
}

constexpr std::uint32_t kTypeShift = 26;

}  // namespace

// --- ByteWriter ---

ByteWriter& ByteWriter::u8(std::uint8_t v) {
  data.push_back(v);
  return *this;
}
ByteWriter& ByteWriter::u16(std::uint16_t v) {
  data.push_back(static_cast<std::uint8_t>(v));
  data.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}
ByteWriter& ByteWriter::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
ByteWriter& ByteWriter::u64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
ByteWriter& ByteWriter::guid(const Guid& g) {
  data.insert(data.end(), g.bytes.begin(), g.bytes.end());
  return *this;
}
ByteWriter& ByteWriter::ex_guid(const ExGuid& id) { return guid(id.guid).u32(id.n); }
ByteWriter& ByteWriter::bytes(ByteView b) {
  data.insert(data.end(), b.begin(), b.end());
  return *this;
}
ByteWriter& ByteWriter::zeros(std::size_t n) {
  data.insert(data.end(), n, 0);
  return *this;
}
ByteWriter& ByteWriter::varint(std::uint64_t v) {
  do {
    const auto low = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
    data.push_back(v ? static_cast<std::uint8_t>(low | 0x80) : low);
  } while (v);
  return *this;
}
ByteWriter& ByteWriter::utf16(std::string_view text) { return bytes(utf16le(text)); }

std::vector<std::uint8_t> utf16le(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  auto unit = [&](std::uint32_t u) {
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    auto c = static_cast<std::uint8_t>(utf8[i]);
    std::uint32_t cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F, len = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F, len = 3;
    } else {
      cp = c & 0x07, len = 4;
    }
    if (i + len > utf8.size()) broken("malformed UTF-8");
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

Guid test_guid(std::uint8_t a, std::uint8_t b) {
  Guid g;
  g.bytes[0] = a;
  g.bytes[15] = b;
  return g;
}

ExGuid test_ex_guid(std::uint8_t a, std::uint32_t n) { return ExGuid{test_guid(a), n}; }

Guid seeded_guid(std::uint64_t state) {
  Guid g;
  for (int half = 0; half < 2; ++half) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (int i = 0; i < 8; ++i) g.bytes[half * 8 + i] = static_cast<std::uint8_t>(z >> (8 * i));
  }
  g.bytes[0] |= 1;
  return g;
}

// --- File nodes ---

NodeSpec NodeSpec::plain(std::uint16_t id, std::vector<std::uint8_t> body) {
  NodeSpec n;
  n.id = id;
  n.body = std::move(body);
  return n;
}
NodeSpec NodeSpec::data(std::uint16_t id, ChunkRef chunk, std::vector<std::uint8_t> body) {
  NodeSpec n = plain(id, std::move(body));
  n.kind = RefKind::Data;
  n.stp = chunk.stp;
  n.cb = chunk.cb;
  return n;
}
NodeSpec NodeSpec::list(std::uint16_t id, ChunkRef chunk, std::vector<std::uint8_t> body) {
  NodeSpec n = data(id, chunk, std::move(body));
  n.kind = RefKind::List;
  return n;
}

std::vector<std::uint8_t> encode_file_node(const NodeSpec& node) {
  ByteWriter w;
  w.u32(0);  // header, filled below
  if (node.kind != RefKind::None) {
    const bool nil = node.stp == kNilStp && node.cb == 0;
    switch (node.stp_format) {
      case 0: w.u64(node.stp); break;
      case 1: w.u32(nil ? 0xFFFFFFFFu : static_cast<std::uint32_t>(node.stp)); break;
      case 2: w.u16(nil ? 0xFFFF : static_cast<std::uint16_t>(node.stp / 8)); break;
      case 3: w.u32(nil ? 0xFFFFFFFFu : static_cast<std::uint32_t>(node.stp / 8)); break;
      default: broken("stp format");
    }
    switch (node.cb_format) {
      case 0: w.u32(static_cast<std::uint32_t>(node.cb)); break;
      case 1: w.u64(node.cb); break;
      case 2: w.u8(static_cast<std::uint8_t>(node.cb / 8)); break;
      case 3: w.u16(static_cast<std::uint16_t>(node.cb / 8)); break;
      default: broken("cb format");
    }
  }
  w.bytes(node.body);
  const std::uint32_t size = node.size.value_or(static_cast<std::uint32_t>(w.size()));
  const std::uint32_t base =
      node.base_type.value_or(node.kind == RefKind::Data ? 1 : node.kind == RefKind::List ? 2 : 0);
  const std::uint32_t header = (node.id & 0x3FFu) | ((size & 0x1FFFu) << 10) |
                               (static_cast<std::uint32_t>(node.stp_format & 3) << 23) |
                               (static_cast<std::uint32_t>(node.cb_format & 3) << 25) | ((base & 0xFu) << 27);
  put_u32(w.data, 0, header);
  return w.data;
}

// --- Images ---

ImageBuilder::ImageBuilder(bool toc) : image(kHeaderSize, 0) { header.toc = toc; }

ChunkRef ImageBuilder::append(ByteView bytes) {
  image.resize((image.size() + 7) / 8 * 8, 0);
  ChunkRef at{image.size(), bytes.size()};
  image.insert(image.end(), bytes.begin(), bytes.end());
  return at;
}

void ImageBuilder::patch(std::uint64_t offset, ByteView bytes) {
  if (offset + bytes.size() > image.size()) broken("patch beyond the image");
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

ChunkRef ImageBuilder::add_list(std::uint32_t list_id, const std::vector<NodeSpec>& nodes,
                                const ListOptions& options) {
  std::vector<std::vector<NodeSpec>> groups;
  std::size_t next = 0;
  for (std::size_t take : options.split) {
    take = std::min(take, nodes.size() - next);
    groups.emplace_back(nodes.begin() + static_cast<std::ptrdiff_t>(next),
                        nodes.begin() + static_cast<std::ptrdiff_t>(next + take));
    next += take;
  }
  if (groups.empty() || next < nodes.size()) {
    groups.emplace_back(nodes.begin() + static_cast<std::ptrdiff_t>(next), nodes.end());
  }

  std::vector<ChunkRef> chunks;
  std::vector<std::size_t> next_at;  // offset of nextFragment within each fragment
  for (std::size_t f = 0; f < groups.size(); ++f) {
    ByteWriter w;
    w.u64(f == 0 && options.header_magic ? *options.header_magic : kFragmentHeaderMagic);
    w.u32(list_id);
    w.u32(f == 0 && options.sequence ? *options.sequence : static_cast<std::uint32_t>(f));
    for (const NodeSpec& n : groups[f]) w.bytes(encode_file_node(n));
    if (options.terminate) w.u32(kChunkTerminatorFnd | (4u << 10));
    w.zeros(options.slack);
    next_at.push_back(w.size());
    w.u64(kNilStp).u32(0);
    w.u64(f == 0 && options.footer_magic ? *options.footer_magic : kFragmentFooterMagic);
    chunks.push_back(append(w.data));
  }
  for (std::size_t f = 0; f + 1 < chunks.size(); ++f) {
    put_u64(image, chunks[f].stp + next_at[f], chunks[f + 1].stp);
    put_u32(image, chunks[f].stp + next_at[f] + 8, static_cast<std::uint32_t>(chunks[f + 1].cb));
  }
  pending_counts_[list_id] = options.count.value_or(static_cast<std::uint32_t>(nodes.size()));
  if (list_id >= next_list_id_) next_list_id_ = list_id + 1;
  return chunks.front();
}

std::vector<LogEntry> ImageBuilder::transaction_entries() {
  std::vector<LogEntry> entries;
  for (auto [id, count] : pending_counts_) entries.push_back({id, count, false});
  entries.push_back({1, 0, true});
  pending_counts_.clear();
  return entries;
}

ChunkRef ImageBuilder::write_log(const std::vector<LogEntry>& entries, const std::vector<std::size_t>& fragment_sizes) {
  const bool toc = header.toc;
  std::uint32_t crc = toc ? 0u : 0xFFFFFFFFu;
  std::vector<std::vector<std::uint8_t>> fragments;
  std::vector<std::size_t> next_at;
  std::size_t e = 0;
  for (std::size_t f = 0; e < entries.size() || f == 0; ++f) {
    const std::size_t remaining_entries = entries.size() - e;
    std::size_t cb = f < fragment_sizes.size() ? fragment_sizes[f] : remaining_entries * 8 + 12;
    if (cb < 12) broken("log fragment under 12 bytes");
    std::vector<std::uint8_t> frag(cb, 0);
    std::size_t used = 0;
    while (e < entries.size() && cb - used >= 20) {
      LogEntry entry = entries[e++];
      if (entry.sentinel_crc) entry.value = crc ^ (toc ? 0u : 0xFFFFFFFFu);
      put_u32(frag, used, entry.src);
      put_u32(frag, used + 4, entry.value);
      used += 8;
      if (!(toc && cb - used < 20)) crc = store_crc_update(crc, ByteView(frag).subspan(used - 8, 8), toc);
      if (entry.src == 1) ++sentinels_;
    }
    // The reader takes the reference where fewer than 20 bytes are left, so entries fill every
    // fragment but the last, which may keep spare room after its final sentinel.
    if (used + 12 > cb) broken("no room for the next fragment reference");
    next_at.push_back(used);
    put_u64(frag, used, kNilStp);
    put_u32(frag, used + 8, 0);
    fragments.push_back(std::move(frag));
  }
  std::vector<ChunkRef> chunks;
  for (auto& frag : fragments) chunks.push_back(append(frag));
  for (std::size_t f = 0; f + 1 < chunks.size(); ++f) {
    put_u64(image, chunks[f].stp + next_at[f], chunks[f + 1].stp);
    put_u32(image, chunks[f].stp + next_at[f] + 8, static_cast<std::uint32_t>(chunks[f + 1].cb));
  }
  log_ = chunks.front();
  return chunks.front();
}

std::vector<std::uint8_t> ImageBuilder::finish() {
  if (!log_) write_log(transaction_entries());
  namespace at = header_offset;
  const bool toc = header.toc;
  std::vector<std::uint8_t>& h = image;
  std::fill(h.begin(), h.begin() + kHeaderSize, 0);
  put_guid(h, at::guidFileType, header.file_type.value_or(toc ? toc_file_type() : section_file_type()));
  put_guid(h, at::guidFile, header.file);
  put_guid(h, at::guidFileFormat, header.file_format.value_or(store_file_format()));
  const std::uint32_t version = toc ? kTocReaderVersion : kSectionReaderVersion;
  put_u32(h, 64, version);
  put_u32(h, 68, version);
  put_u32(h, 72, version);
  put_u32(h, at::ffvOldestCodeThatMayReadThisFile, header.reader_version.value_or(version));
  put_u32(h, 88, 0xFFFFFFFFu);   // legacy transaction log: nil
  put_u32(h, 112, 0xFFFFFFFFu);  // legacy root list: nil
  put_u32(h, at::cTransactionsInLog, header.transactions.value_or(sentinels_));
  put_guid(h, at::guidAncestor, header.ancestor);
  auto put_chunk = [&](std::size_t offset, ChunkRef c) {
    put_u64(h, offset, c.stp);
    put_u32(h, offset + 8, static_cast<std::uint32_t>(c.cb));
  };
  put_chunk(at::fcrHashedChunkList, header.hashed_chunk_list);
  put_chunk(at::fcrTransactionLog, header.transaction_log.value_or(*log_));
  put_chunk(at::fcrFileNodeListRoot, header.root_list.value_or(root_.value_or(ChunkRef{})));
  put_chunk(184, ChunkRef{kNilStp, 0});  // free chunk list
  put_u64(h, at::cbExpectedFileLength, image.size());
  put_guid(h, at::guidFileVersion, test_guid(0xF2));
  put_u64(h, at::nFileVersionGeneration, header.generation);
  put_guid(h, at::guidDenyReadFileVersion, test_guid(0xF3));
  put_chunk(256, ChunkRef{kNilStp, 0});  // debug log
  put_chunk(268, ChunkRef{kNilStp, 0});  // allocation verification list
  return image;
}

// --- Property sets ---

std::uint32_t pid(std::uint32_t id, std::uint32_t type) { return (id & 0x03FFFFFFu) | (type << kTypeShift); }

namespace {
PropertySpec typed(std::uint32_t id, std::uint32_t type) {
  PropertySpec p;
  p.id = pid(id, type);
  return p;
}
PropertySpec with_bytes(std::uint32_t id, std::uint32_t type, std::vector<std::uint8_t> bytes) {
  PropertySpec p = typed(id, type);
  p.bytes = std::move(bytes);
  return p;
}
PropertySpec with_refs(std::uint32_t id, std::uint32_t type, std::vector<ExGuid> refs) {
  PropertySpec p = typed(id, type);
  p.references = std::move(refs);
  return p;
}
}  // namespace

PropertySpec PropertySpec::empty(std::uint32_t id) { return typed(id, 0x1); }
PropertySpec PropertySpec::boolean(std::uint32_t id, bool value) {
  PropertySpec p = typed(id, 0x2);
  if (value) p.id |= 0x80000000u;
  return p;
}
PropertySpec PropertySpec::u8(std::uint32_t id, std::uint8_t v) { return with_bytes(id, 0x3, {v}); }
PropertySpec PropertySpec::u16(std::uint32_t id, std::uint16_t v) { return with_bytes(id, 0x4, ByteWriter().u16(v).data); }
PropertySpec PropertySpec::u32(std::uint32_t id, std::uint32_t v) { return with_bytes(id, 0x5, ByteWriter().u32(v).data); }
PropertySpec PropertySpec::u64(std::uint32_t id, std::uint64_t v) { return with_bytes(id, 0x6, ByteWriter().u64(v).data); }
PropertySpec PropertySpec::blob(std::uint32_t id, std::vector<std::uint8_t> data) {
  return with_bytes(id, 0x7, std::move(data));
}
PropertySpec PropertySpec::object(std::uint32_t id, ExGuid target) { return with_refs(id, 0x8, {target}); }
PropertySpec PropertySpec::objects(std::uint32_t id, std::vector<ExGuid> targets) {
  return with_refs(id, 0x9, std::move(targets));
}
PropertySpec PropertySpec::object_space(std::uint32_t id, ExGuid target) { return with_refs(id, 0xA, {target}); }
PropertySpec PropertySpec::object_spaces(std::uint32_t id, std::vector<ExGuid> targets) {
  return with_refs(id, 0xB, std::move(targets));
}
PropertySpec PropertySpec::context(std::uint32_t id, ExGuid target) { return with_refs(id, 0xC, {target}); }
PropertySpec PropertySpec::contexts(std::uint32_t id, std::vector<ExGuid> targets) {
  return with_refs(id, 0xD, std::move(targets));
}
PropertySpec PropertySpec::set(std::uint32_t id, PropertySetSpec nested) {
  PropertySpec p = typed(id, 0x11);
  p.sets.push_back(std::move(nested));
  return p;
}
PropertySpec PropertySpec::array(std::uint32_t id, std::vector<PropertySetSpec> elements) {
  PropertySpec p = typed(id, 0x10);
  p.sets = std::move(elements);
  return p;
}

namespace {

struct SetEncoder {
  const CompactIdMap& ids;
  ByteWriter body;
  ByteWriter streams[3];
  std::uint32_t counts[3] = {0, 0, 0};

  void reference(int stream, const ExGuid& target) {
    auto it = ids.find(target.guid);
    if (it == ids.end()) broken("reference to a GUID missing from the table");
    if (target.n > 0xFF) broken("extension above 255 cannot be a CompactID");
    streams[stream].u32((it->second << 8) | target.n);
    ++counts[stream];
  }

  void set(const PropertySetSpec& spec) {
    body.u16(static_cast<std::uint16_t>(spec.properties.size()));
    for (const PropertySpec& p : spec.properties) body.u32(p.id);
    for (const PropertySpec& p : spec.properties) property(p);
  }

  void property(const PropertySpec& p) {
    const std::uint32_t type = (p.id >> kTypeShift) & 0x1F;
    switch (type) {
      case 0x3: case 0x4: case 0x5: case 0x6:
        body.bytes(p.bytes);
        break;
      case 0x7:
        body.u32(static_cast<std::uint32_t>(p.bytes.size())).bytes(p.bytes);
        break;
      case 0x8: case 0xA: case 0xC:
        for (const ExGuid& r : p.references) reference(static_cast<int>((type - 0x8) / 2), r);
        break;
      case 0x9: case 0xB: case 0xD:
        body.u32(static_cast<std::uint32_t>(p.references.size()));
        for (const ExGuid& r : p.references) reference(static_cast<int>((type - 0x9) / 2), r);
        break;
      case 0x10:
        body.u32(static_cast<std::uint32_t>(p.sets.size()));
        if (!p.sets.empty()) body.u32(pid(0, 0x11));
        for (const PropertySetSpec& s : p.sets) set(s);
        break;
      case 0x11:
        if (p.sets.size() != 1) broken("a nested set property holds exactly one set");
        set(p.sets.front());
        break;
      default:
        break;  // NoData, Bool and deliberately unsupported types carry no data
    }
  }
};

void collect(const PropertySetSpec& spec, std::vector<ExGuid>& out, bool objects_only) {
  for (const PropertySpec& p : spec.properties) {
    const std::uint32_t type = (p.id >> kTypeShift) & 0x1F;
    if (type >= 0x8 && type <= 0xD && (!objects_only || type <= 0x9)) {
      out.insert(out.end(), p.references.begin(), p.references.end());
    }
    for (const PropertySetSpec& s : p.sets) collect(s, out, objects_only);
  }
}

}  // namespace

std::vector<std::uint8_t> encode_property_set(const PropertySetSpec& spec, const CompactIdMap& ids, bool pad) {
  SetEncoder enc{ids, {}, {}, {}};
  enc.set(spec);
  const bool contexts = enc.counts[2] > 0;
  const bool osids = enc.counts[1] > 0 || contexts;
  ByteWriter out;
  out.u32(enc.counts[0] | (osids ? 0u : 0x80000000u) | (contexts ? 0x40000000u : 0u)).bytes(enc.streams[0].data);
  if (osids) out.u32(enc.counts[1] | (contexts ? 0x40000000u : 0u)).bytes(enc.streams[1].data);
  if (contexts) out.u32(enc.counts[2]).bytes(enc.streams[2].data);
  out.bytes(enc.body.data);
  if (pad) out.zeros((8 - out.size() % 8) % 8);
  return out.data;
}

void collect_references(const PropertySetSpec& spec, std::vector<ExGuid>& out) { collect(spec, out, false); }

// --- Whole stores ---

namespace {

constexpr std::uint16_t kGlobalIdTableStartFndx = 0x021;
constexpr std::uint16_t kGlobalIdTableStart2Fnd = 0x022;
constexpr std::uint16_t kGlobalIdTableEntryFndx = 0x024;
constexpr std::uint16_t kGlobalIdTableEndFndx = 0x028;

std::vector<std::uint8_t> key_container(ByteView data) {
  return ByteWriter().u64(0xFB6BA385DAD1A067ull).bytes(data).u64(0x2649294F8E198B3Cull).data;
}

std::vector<std::uint8_t> file_data_store_object(ByteView data) {
  ByteWriter w;
  w.guid(guid_constant("{BDE316E7-2665-4511-A4C4-8D4D0B7A9EAC}")).u64(data.size()).zeros(12).bytes(data);
  w.zeros((8 + 4 - data.size() % 8) % 8);
  w.guid(guid_constant("{71FBA722-0F79-4A0B-BB13-899256426B24}"));
  return w.data;
}

std::vector<std::uint8_t> string_in_storage(std::string_view text) {
  auto units = utf16le(text);
  return ByteWriter().u32(static_cast<std::uint32_t>(units.size() / 2)).bytes(units).data;
}

// Reference counts over the objects the revision declares: one per role root, one per object reference
// from a reachable object. Objects it inherits keep the counts they were declared with.
std::map<ExGuid, std::uint32_t> graph_counts(const RevisionSpec& revision, const std::map<std::uint32_t, ExGuid>& roots) {
  std::map<ExGuid, const ObjectSpec*> declared;
  for (const ObjectSpec& o : revision.objects) declared[o.id] = &o;
  std::map<ExGuid, std::uint32_t> counts;
  std::vector<ExGuid> stack;
  std::set<ExGuid> visited;
  for (auto& [role, root] : roots) {
    ++counts[root];
    stack.push_back(root);
  }
  while (!stack.empty()) {
    ExGuid id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    auto it = declared.find(id);
    if (it == declared.end() || it->second->raw_data || it->second->file_reference) continue;
    std::vector<ExGuid> refs;
    collect(it->second->properties, refs, true);
    for (const ExGuid& r : refs) {
      ++counts[r];
      stack.push_back(r);
    }
  }
  return counts;
}

}  // namespace

std::vector<NodeSpec> revision_content(ImageBuilder& image, const RevisionSpec& revision) {
  if (revision.raw_content) return *revision.raw_content;
  const bool toc = image.toc();
  std::vector<NodeSpec> content;
  if (revision.key) content.push_back(NodeSpec::data(0x07C, image.append(key_container(*revision.key))));

  std::map<std::uint32_t, ExGuid> roots = revision.roots;
  if (roots.empty() && revision.default_roots && !revision.objects.empty()) roots[1] = revision.objects.front().id;

  // One table holding every GUID the revision names, in first-seen order.
  CompactIdMap ids;
  std::vector<Guid> order;
  auto add = [&](const Guid& g) {
    if (ids.emplace(g, static_cast<std::uint32_t>(order.size())).second) order.push_back(g);
  };
  for (const ObjectSpec& o : revision.objects) {
    add(o.id.guid);
    std::vector<ExGuid> refs;
    collect_references(o.properties, refs);
    for (const ExGuid& r : refs) add(r.guid);
  }
  for (auto& [role, root] : roots) add(root.guid);
  content.push_back(toc ? NodeSpec::plain(kGlobalIdTableStartFndx, {0}) : NodeSpec::plain(kGlobalIdTableStart2Fnd));
  for (std::size_t i = 0; i < order.size(); ++i) {
    content.push_back(
        NodeSpec::plain(kGlobalIdTableEntryFndx, ByteWriter().u32(static_cast<std::uint32_t>(i)).guid(order[i]).data));
  }
  content.push_back(NodeSpec::plain(kGlobalIdTableEndFndx));

  const auto counts = graph_counts(revision, roots);
  std::vector<NodeSpec> declarations;
  std::vector<std::uint8_t> crefs;  // feed of the override checksum
  for (const ObjectSpec& o : revision.objects) {
    const std::uint32_t oid = (ids.at(o.id.guid) << 8) | (o.id.n & 0xFF);
    auto counted = counts.find(o.id);
    const std::uint32_t cref = o.ref_count.value_or(counted == counts.end() ? 0 : counted->second);
    const bool large = cref > 0xFF;
    crefs.insert(crefs.end(), {static_cast<std::uint8_t>(cref), static_cast<std::uint8_t>(cref >> 8),
                               static_cast<std::uint8_t>(cref >> 16), static_cast<std::uint8_t>(cref >> 24)});
    if (o.file_reference) {
      ByteWriter w;
      w.u32(oid).u32(o.jcid);
      if (large) w.u32(cref); else w.u8(static_cast<std::uint8_t>(cref));
      w.bytes(string_in_storage(*o.file_reference)).bytes(string_in_storage(o.file_extension));
      declarations.push_back(NodeSpec::plain(large ? 0x073 : 0x072, w.data));
      continue;
    }
    std::vector<std::uint8_t> data = o.raw_data ? *o.raw_data : encode_property_set(o.properties, ids);
    const ChunkRef chunk = image.append(data);
    ByteWriter w;
    // A JCID with IsReadOnly is declared read-only whether or not the object asks for it.
    const bool read_only = o.read_only || (o.jcid & kJcidIsReadOnly) != 0;
    if (toc && o.jcid == 0x00020001 && !read_only) {
      w.u32(oid).u16(0x0001).zeros(4);
      if (large) w.u32(cref); else w.u8(static_cast<std::uint8_t>(cref));
      declarations.push_back(NodeSpec::data(large ? 0x02E : 0x02D, chunk, w.data));
      continue;
    }
    const std::uint32_t jcid = read_only ? (o.jcid | kJcidIsReadOnly) : o.jcid;
    w.u32(oid).u32(jcid).u8(0);
    if (large) w.u32(cref); else w.u8(static_cast<std::uint8_t>(cref));
    if (read_only) {
      w.bytes(md5(data));
      declarations.push_back(NodeSpec::data(large ? 0x0C5 : 0x0C4, chunk, w.data));
    } else {
      declarations.push_back(NodeSpec::data(large ? 0x0A5 : 0x0A4, chunk, w.data));
    }
  }

  if (revision.in_object_group) {
    const ExGuid group{revision.rid.guid, (revision.rid.n + 0x40) & 0xFFFF};
    std::vector<NodeSpec> nodes;
    nodes.push_back(NodeSpec::plain(0x0B4, ByteWriter().ex_guid(group).data));
    nodes.insert(nodes.end(), declarations.begin(), declarations.end());
    nodes.push_back(NodeSpec::plain(0x0B8));
    content.push_back(NodeSpec::list(0x0B0, image.add_list(nodes), ByteWriter().ex_guid(group).data));
    const std::uint32_t start = toc ? 0u : 0xFFFFFFFFu;
    const std::uint32_t crc = store_crc_update(start, crefs, toc) ^ (toc ? 0u : 0xFFFFFFFFu);
    NodeSpec overrides = NodeSpec::data(0x084, ChunkRef{kNilStp, 0}, ByteWriter().u32(0).u32(0).u32(crc).data);
    content.push_back(overrides);
  } else {
    content.insert(content.end(), declarations.begin(), declarations.end());
  }

  for (auto& [role, root] : roots) {
    content.push_back(
        NodeSpec::plain(0x059, ByteWriter().u32((ids.at(root.guid) << 8) | (root.n & 0xFF)).u32(role).data));
  }
  return content;
}

std::vector<std::uint8_t> build_store(const StoreSpec& spec) {
  ImageBuilder image(spec.toc);
  std::vector<NodeSpec> root_nodes;

  for (const SpaceSpec& space : spec.spaces) {
    std::vector<NodeSpec> revision_list;
    revision_list.push_back(NodeSpec::plain(0x014, ByteWriter().ex_guid(space.gosid).u32(0).data));
    for (const RevisionSpec& r : space.revisions) {
      const std::uint16_t odcs = r.encrypted ? 2 : 0;
      ByteWriter start;
      start.ex_guid(r.rid).ex_guid(r.dependency);
      std::uint16_t start_id;
      if (spec.toc) {
        start.u64(0).u32(r.role).u16(odcs);
        start_id = 0x01B;
      } else {
        start.u32(r.role).u16(odcs);
        start_id = 0x01E;
        if (!r.context.is_zero()) {
          start.ex_guid(r.context);
          start_id = 0x01F;
        }
      }
      std::vector<NodeSpec> content = revision_content(image, r);
      revision_list.push_back(NodeSpec::plain(start_id, start.data));
      revision_list.insert(revision_list.end(), content.begin(), content.end());
      revision_list.push_back(NodeSpec::plain(0x01C));
    }
    for (const RoleDeclaration& d : space.declarations) {
      ByteWriter w;
      w.ex_guid(d.rid).u32(d.role);
      if (!d.context.is_zero()) w.ex_guid(d.context);
      revision_list.push_back(NodeSpec::plain(d.context.is_zero() ? 0x05C : 0x05D, w.data));
    }
    const ChunkRef revisions = image.add_list(revision_list);
    const ChunkRef manifest = image.add_list({NodeSpec::plain(0x00C, ByteWriter().ex_guid(space.gosid).data),
                                              NodeSpec::list(0x010, revisions)});
    root_nodes.push_back(NodeSpec::list(0x008, manifest, ByteWriter().ex_guid(space.gosid).data));
  }

  if (!spec.spaces.empty()) {
    root_nodes.push_back(
        NodeSpec::plain(0x004, ByteWriter().ex_guid(spec.root.value_or(spec.spaces.front().gosid)).data));
  }
  if (!spec.files.empty()) {
    std::vector<NodeSpec> file_nodes;
    for (const FileDataSpec& f : spec.files) {
      file_nodes.push_back(NodeSpec::data(0x094, image.append(file_data_store_object(f.data)), ByteWriter().guid(f.guid).data));
    }
    root_nodes.push_back(NodeSpec::list(0x090, image.add_list(file_nodes)));
  }
  image.set_root(image.add_list(root_nodes));
  return image.finish();
}

}  // namespace onestore::testing
