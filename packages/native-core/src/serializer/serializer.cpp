// HTML serialization and text content. Both walks are loops: serialization keeps an
// explicit stack of the containers whose end is pending (it cannot climb by parent
// links, because a template element's children are taken from its content fragment,
// whose parent link names nothing); text content climbs by parent links.
#include "serializer/serializer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nc::serializer {
namespace {

// High bit set in every byte of `word` equal to b (exact for the lowest one).
constexpr std::uint64_t byte_hits(std::uint64_t word, unsigned char b) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = ones << 7;
  const std::uint64_t x = word ^ (ones * b);
  return (x - ones) & ~x & highs;
}

// First byte in [p, end) equal to one of Stops, or end; sixteen bytes per step where
// SSE2 is there, eight otherwise.
template <unsigned char... Stops>
const char* scan_to(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = (_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(Stops))) | ...);
    if (const int mask = _mm_movemask_epi8(hits)) return p + std::countr_zero(static_cast<unsigned>(mask));
  }
#endif
  for (; end - p >= 8; p += 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    if (const std::uint64_t hit = (byte_hits(w, Stops) | ...)) return p + std::countr_zero(hit) / 8;
  }
  while (p != end && ((static_cast<unsigned char>(*p) != Stops) && ...)) ++p;
  return p;
}

// Text: & < > and U+00A0 (C2 A0 in UTF-8; 0xC2 is never a continuation byte, so a
// C2 A0 pair is always the no-break space).
void append_escaped_text(std::string& out, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* stop = scan_to<'&', '<', '>', 0xC2>(p, end);
    out.append(p, stop);
    if (stop == end) return;
    switch (*stop) {
      case '&': out += "&amp;"; p = stop + 1; break;
      case '<': out += "&lt;"; p = stop + 1; break;
      case '>': out += "&gt;"; p = stop + 1; break;
      default:
        if (end - stop >= 2 && static_cast<unsigned char>(stop[1]) == 0xA0) {
          out += "&nbsp;";
          p = stop + 2;
        } else {
          out += *stop;
          p = stop + 1;
        }
    }
  }
}

// Attribute values: & " < only; > and U+00A0 stay as they are.
void append_escaped_attribute(std::string& out, std::string_view value) {
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p != end) {
    const char* stop = scan_to<'&', '"', '<'>(p, end);
    out.append(p, stop);
    if (stop == end) return;
    switch (*stop) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += "&lt;"; break;
    }
    p = stop + 1;
  }
}

void append_doctype(std::string& out, const DoctypeData& d) {
  out += "<!DOCTYPE ";
  out += d.name;
  if (!d.public_id.empty()) {
    out += " PUBLIC \"";
    out += d.public_id;
    out += '"';
    if (!d.system_id.empty()) {
      out += " \"";
      out += d.system_id;
      out += '"';
    }
  } else if (!d.system_id.empty()) {
    out += " SYSTEM \"";
    out += d.system_id;
    out += '"';
  }
  out += '>';
}

void append_start_tag(std::string& out, const ElementData& e) {
  out += '<';
  out += e.name;
  for (const Attribute& a : e.attributes) {
    out += ' ';
    out += a.name;
    out += "=\"";
    append_escaped_attribute(out, a.value);
    out += '"';
  }
  out += '>';
}

class NodeWriter {
 public:
  NodeWriter(const DocumentStore& store, std::string& out) : store_(store), out_(out) {}

  StoreResult<void> write(NodeId root) {
    NC_TRY_VOID(store_.validate(root));
    std::uint32_t current = root.index;
    for (;;) {
      const std::uint32_t first = NC_TRY(open(current));
      if (first != no_slot) {
        if (first >= store_.slot_count()) return std::unexpected(StoreError::invalid_node(id_at(first)));
        current = first;
        continue;
      }
      // `current` is complete; close the containers it ends, then go to the next sibling.
      for (;;) {
        if (open_.empty()) return {};
        const std::uint32_t next = store_.slot(current).next_sibling;
        if (next != no_slot) {
          if (next >= store_.slot_count()) return std::unexpected(StoreError::invalid_node(id_at(next)));
          current = next;
          break;
        }
        current = open_.back().node;
        close(open_.back());
        open_.pop_back();
      }
    }
  }

 private:
  struct Open {
    std::uint32_t node;
    bool element;
    bool owns_template;  // this visit entered the element's content fragment
  };

  // Writes the start of `index`; answers the first child to visit (pushing `index` as an
  // open container), or no_slot when the node is complete (a container without children
  // is closed here at once).
  StoreResult<std::uint32_t> open(std::uint32_t index) {
    const NodeSlot& s = store_.slot(index);
    switch (s.kind) {
      case NodeKind::Document:
      case NodeKind::DocumentFragment:
        if (s.first_child == no_slot) return no_slot;
        open_.push_back({index, false, false});
        return s.first_child;
      case NodeKind::Doctype: append_doctype(out_, *store_.doctype_data(id_at(index))); return no_slot;
      case NodeKind::Comment:
        out_ += "<!--";
        out_ += *store_.character_data(id_at(index));
        out_ += "-->";
        return no_slot;
      case NodeKind::Text: append_escaped_text(out_, *store_.character_data(id_at(index))); return no_slot;
      case NodeKind::Element: break;
    }
    const ElementData& e = store_.element_at(index);
    append_start_tag(out_, e);
    if (is_void_element(e.name)) return no_slot;
    Open entry{index, true, false};
    std::uint32_t first = s.first_child;
    if (e.template_content) {
      const NodeId content = *e.template_content;
      if (!store_.is_valid(content)) return std::unexpected(StoreError::invalid_node(content));
      // The store lets a template be moved into its own content (at any depth); such a
      // template is shown empty where it reappears inside itself, so the walk ends.
      entry.owns_template = open_templates_.insert(index).second;
      first = entry.owns_template ? store_.slot(content).first_child : no_slot;
    }
    if (first == no_slot) {
      close(entry);
      return no_slot;
    }
    open_.push_back(entry);
    return first;
  }

  void close(const Open& entry) {
    if (!entry.element) return;
    if (entry.owns_template) open_templates_.erase(entry.node);
    out_ += "</";
    out_ += store_.element_name_at(entry.node);
    out_ += '>';
  }

  const DocumentStore& store_;
  std::string& out_;
  std::vector<Open> open_;
  std::unordered_set<std::uint32_t> open_templates_;
};

}  // namespace

bool is_void_element(std::string_view name) {
  switch (name.size()) {
    case 2: return name == "br" || name == "hr";
    case 3: return name == "col" || name == "img" || name == "wbr";
    case 4: return name == "area" || name == "base" || name == "link" || name == "meta";
    case 5: return name == "embed" || name == "input" || name == "param" || name == "track";
    case 6: return name == "source";
    default: return false;
  }
}

StoreResult<void> serialize_node_into(const DocumentStore& store, NodeId node, std::string& out) {
  const std::size_t start = out.size();
  auto result = NodeWriter(store, out).write(node);
  if (!result) out.resize(start);
  return result;
}

StoreResult<std::string> serialize_children(const DocumentStore& store, NodeId node) {
  NC_TRY_VOID(store.validate(node));
  std::string out;
  for (std::uint32_t c = store.slot(node).first_child; c != no_slot; c = store.slot(c).next_sibling) {
    if (c >= store.slot_count()) return std::unexpected(StoreError::invalid_node(id_at(c)));
    NC_TRY_VOID(serialize_node_into(store, id_at(c), out));
  }
  return out;
}

StoreResult<void> text_content_into(const DocumentStore& store, NodeId node, std::string& out) {
  NC_TRY_VOID(store.validate(node));
  const NodeSlot& root = store.slot(node);
  if (root.kind == NodeKind::Text) {
    out += *store.character_data(node);
    return {};
  }
  if (root.kind == NodeKind::Doctype || root.kind == NodeKind::Comment) return {};
  const std::size_t start = out.size();
  // Preorder by links, climbing back by parent links and stopping at the root.
  std::uint32_t current = root.first_child;
  while (current != no_slot) {
    if (current >= store.slot_count()) {
      out.resize(start);
      return std::unexpected(StoreError::invalid_node(id_at(current)));
    }
    const NodeSlot& s = store.slot(current);
    if (s.kind == NodeKind::Text) out += *store.character_data(id_at(current));
    if (s.first_child != no_slot) {
      current = s.first_child;
      continue;
    }
    while (current != node.index && store.slot(current).next_sibling == no_slot) current = store.slot(current).parent;
    if (current == node.index) break;
    current = store.slot(current).next_sibling;
  }
  return {};
}

}  // namespace nc::serializer
