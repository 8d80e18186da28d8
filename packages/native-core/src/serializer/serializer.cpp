// HTML serialization and text content. Both walks are loops: serialization keeps an
// explicit stack of the containers whose end is pending (it cannot climb by parent
// links, because a template element's children are taken from its content fragment,
// whose parent link names nothing); text content climbs by parent links.
//
// Output goes through OutputBuffer::room once per piece and then through a plain
// pointer. Escaping works sixteen bytes at a time where SSE2 is there: each block is
// stored to the output before it is checked (the room asked for leaves a block of
// slack), so a block without a byte to escape costs one load, one store and one test.
#include "serializer/serializer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "node/result.h"

namespace nc::serializer {

char* OutputBuffer::release() {
  char* bytes = data_;
  if (bytes && size_ < capacity_) {
    // Shrinking in place: realloc hands back the tail without moving the bytes.
    if (char* trimmed = static_cast<char*>(std::realloc(bytes, size_ ? size_ : 1))) bytes = trimmed;
  }
  hint_ = size_;
  data_ = nullptr;
  size_ = capacity_ = 0;
  return bytes;
}

void OutputBuffer::grow(std::size_t n) {
  std::size_t wanted = size_ + n;
  if (wanted < size_) fatal("output buffer size overflow");
  std::size_t next = capacity_ ? capacity_ * 2 : (hint_ + hint_ / 8 + 256);
  if (next < 4096) next = 4096;
  if (next < wanted) next = wanted;
  char* grown = static_cast<char*>(std::realloc(data_, next));
  // Out of memory: as for any other container of the store.
  if (!grown) fatal("out of memory for serialized output");
  data_ = grown;
  capacity_ = next;
}

namespace {

// Room beyond the input that an escaping loop keeps: one block store plus an escape.
constexpr std::size_t block_slack = 32;

// Copies n bytes (n <= 16) with at most two overlapping loads and stores each way.
inline void copy_short(char* dst, const char* src, std::size_t n) {
  if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n > 0) {
    dst[0] = src[0];
    dst[n / 2] = src[n / 2];
    dst[n - 1] = src[n - 1];
  }
}

// Copies n bytes into room already asked for; names and short texts take the short path.
inline char* put(char* p, const char* src, std::size_t n) {
  if (n <= 16)
    copy_short(p, src, n);
  else
    std::memcpy(p, src, n);
  return p + n;
}
inline char* put(char* p, std::string_view s) { return put(p, s.data(), s.size()); }
// put for a short name into room with 16 bytes to spare.
inline char* put_name(char* p, std::string_view s);

// An escape written with one eight-byte store (the room always has it), then the pointer
// moved by its length.
template <std::size_t N>
inline char* put_escape(char* p, const char (&text)[N]) {
  static_assert(N - 1 <= 8);
  char block[8] = {};
  std::memcpy(block, text, N - 1);
  std::memcpy(p, block, 8);
  return p + (N - 1);
}

#if defined(__SSE2__)
inline std::uint64_t load_u64(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}
inline std::uint64_t load_u32(const char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;
}
// The first n bytes (0 < n < 16) as a block, zeros after them, read without touching
// a byte past the input: overlapping word loads, the overlap shifted out in registers
// (a block assembled in memory from smaller stores would stall the load).
inline __m128i load_partial(const char* s, std::size_t n) {
  std::uint64_t lo, hi = 0;
  if (n >= 8) {
    lo = load_u64(s);
    if (n > 8) hi = load_u64(s + n - 8) >> (8 * (16 - n));
  } else if (n >= 4) {
    lo = load_u32(s) | ((load_u32(s + n - 4) >> (8 * (8 - n))) << 32);
  } else {
    const auto byte = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(s[i])) << (8 * i); };
    lo = byte(0) | byte(n / 2) | byte(n - 1);
  }
  return _mm_set_epi64x(static_cast<long long>(hi), static_cast<long long>(lo));
}

// Sixteen set bytes, then sixteen clear: the 16 bytes at (16 - n) keep the first n lanes.
alignas(16) constexpr unsigned char leading_lanes[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                         0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
// Whether the 16 bytes from p lie in one 4 KiB page. Memory is mapped in whole pages, so
// then they can be read even where only the first few belong to the text: the read
// cannot fault, and the bytes past the text are masked off or overwritten later. A
// short text (most are) thus takes one load instead of a chain of length tests.
inline bool block_in_page(const char* p) { return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16; }
// The sanitizer would see the bytes past the text as an overflow; they are never used.
[[gnu::no_sanitize_address]] inline __m128i load_in_page(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
#endif

inline char* put_name(char* p, std::string_view s) {
#if defined(__SSE2__)
  if (s.size() <= 16 && block_in_page(s.data())) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), load_in_page(s.data()));
    return p + s.size();
  }
#endif
  return put(p, s);
}

// Text (ForText) or attribute-value escaping. The loop keeps room for the rest of the
// input plus block_slack ahead of the output pointer.
template <bool ForText>
[[gnu::always_inline]] inline void append_escaped(OutputBuffer& out, std::string_view in) {
  const char* s = in.data();
  const char* const end = s + in.size();
  char* p = out.room(in.size() + block_slack);
  char* limit = out.data() + out.capacity();
  while (s != end) {
    const std::size_t left = static_cast<std::size_t>(end - s);
    std::size_t step;
    unsigned mask;
#if defined(__SSE2__)
    __m128i v;
    step = left < 16 ? left : 16;
    // No test of the length on the common path: a whole block and a short tail are read
    // alike, the tail's extra lanes cleared.
    if (block_in_page(s)) [[likely]] {
      const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leading_lanes + 16 - step));
      v = _mm_and_si128(load_in_page(s), keep);
    } else if (step == 16) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    } else {
      v = load_partial(s, left);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    if constexpr (ForText) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2))));
    } else {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    }
    mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
    // One byte at a time.
    const unsigned char c = static_cast<unsigned char>(*s);
    *p = static_cast<char>(c);
    step = 1;
    mask = ForText ? (c == '&' || c == '<' || c == '>' || c == 0xC2) : (c == '&' || c == '<' || c == '"');
#endif
    if (mask == 0) {
      s += step;
      p += step;
      continue;
    }
    const unsigned k = static_cast<unsigned>(std::countr_zero(mask));
    s += k;
    p += k;
    switch (static_cast<unsigned char>(*s)) {
      case '&': p = put_escape(p, "&amp;"); ++s; break;
      case '<': p = put_escape(p, "&lt;"); ++s; break;
      case '>': p = put_escape(p, "&gt;"); ++s; break;
      case '"': p = put_escape(p, "&quot;"); ++s; break;
      default:  // 0xC2: the no-break space when A0 follows (0xC2 is never a continuation byte)
        if (end - s >= 2 && static_cast<unsigned char>(s[1]) == 0xA0) {
          p = put_escape(p, "&nbsp;");
          s += 2;
        } else {
          *p++ = *s++;
        }
    }
    const std::size_t rest = static_cast<std::size_t>(end - s);
    if (static_cast<std::size_t>(limit - p) < rest + block_slack) {
      out.commit(p);
      p = out.room(rest + block_slack);
      limit = out.data() + out.capacity();
    }
  }
  out.commit(p);
}

// The void names, each read as one little number: switch on the length, compare words.
constexpr std::uint64_t word_of(std::string_view s) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < s.size(); ++i) w |= std::uint64_t(static_cast<unsigned char>(s[i])) << (8 * i);
  return w;
}
inline std::uint64_t load_word(const char* p, std::size_t n) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, p, n);
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(bytes[i]) << (8 * i);
  return w;
}

inline bool is_void_name(std::string_view name) {
  const std::size_t n = name.size();
  if (n < 2 || n > 6) return false;
  const std::uint64_t w = load_word(name.data(), n);
  switch (n) {
    case 2: return w == word_of("br") || w == word_of("hr");
    case 3: return w == word_of("col") || w == word_of("img") || w == word_of("wbr");
    case 4: return w == word_of("area") || w == word_of("base") || w == word_of("link") || w == word_of("meta");
    case 5:
      return w == word_of("embed") || w == word_of("input") || w == word_of("param") || w == word_of("track");
    default: return w == word_of("source");
  }
}

void append_doctype(OutputBuffer& out, const DoctypeData& d) {
  out.append("<!DOCTYPE ");
  out.append(d.name);
  if (!d.public_id.empty()) {
    out.append(" PUBLIC \"");
    out.append(d.public_id);
    out.append("\"");
    if (!d.system_id.empty()) {
      out.append(" \"");
      out.append(d.system_id);
      out.append("\"");
    }
  } else if (!d.system_id.empty()) {
    out.append(" SYSTEM \"");
    out.append(d.system_id);
    out.append("\"");
  }
  out.append(">");
}

// Start and end tag of each element name of a store, made on first use in a walk and
// padded so that a tag of a name up to 13 bytes goes out with one block store.
struct Tag {
  char start[16];  // "<name", zeros after
  char end[16];    // "</name>"
  std::uint32_t stamp;  // the walk that made it; any other walk remakes it
  std::uint8_t length;  // of the name, when it fits the blocks
  bool fits;
  bool is_void;
};
constexpr std::size_t tag_block_name = 13;

class TagCache {
 public:
  // Starts a walk over a store with `names` names: every tag made before is stale.
  void start(std::size_t names) {
    if (++stamp_ == 0) {
      // After 2^32 walks a stamp comes round again: forget every tag once.
      for (Tag& t : tags_) t.stamp = 0;
      stamp_ = 1;
    }
    if (tags_.size() < names) tags_.resize(names + names / 2, Tag{});
  }
  const Tag& get(const DocumentStore& store, std::uint32_t name_id) {
    Tag& t = tags_[name_id];
    if (t.stamp != stamp_) [[unlikely]]
      make(t, store.name_text(name_id));
    return t;
  }

 private:
  void make(Tag& t, std::string_view name) {
    t = Tag{};
    t.stamp = stamp_;
    t.is_void = is_void_name(name);
    t.fits = name.size() <= tag_block_name;
    if (!t.fits) return;
    t.length = static_cast<std::uint8_t>(name.size());
    t.start[0] = '<';
    t.end[0] = '<';
    t.end[1] = '/';
    // An element made by createElement("") has an empty name, whose data may be null.
    if (!name.empty()) {
      std::memcpy(t.start + 1, name.data(), name.size());
      std::memcpy(t.end + 2, name.data(), name.size());
    }
    t.end[2 + name.size()] = '>';
  }
  std::vector<Tag> tags_;
  std::uint32_t stamp_ = 0;
};

class NodeWriter {
 public:
  NodeWriter(const DocumentStore& store, OutputBuffer& out) : store_(store), out_(out), tags_(tag_cache()) {
    tags_.start(store.name_count());
    open_.reserve(32);
  }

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
        const Open& top = open_.back();
        current = top.node;
        close(top);
        open_.pop_back();
      }
    }
  }

 private:
  struct Open {
    std::uint32_t node;
    std::uint32_t name_id;
    bool element;        // false for a document or fragment
    bool owns_template;  // this visit entered the element's content fragment
  };

  static TagCache& tag_cache() {
    thread_local TagCache cache;
    return cache;
  }

  void push(std::uint32_t node, std::uint32_t name_id, bool element, bool owns_template) {
    // Field by field: a whole entry built on the stack and copied would be read back
    // wider than it was written.
    Open& o = open_.emplace_back();
    o.node = node;
    o.name_id = name_id;
    o.element = element;
    o.owns_template = owns_template;
  }

  // Writes the start of `index`; answers the first child to visit (pushing `index` as an
  // open container), or no_slot when the node is complete (a container without children
  // is closed here at once).
  StoreResult<std::uint32_t> open(std::uint32_t index) {
    const NodeSlot& s = store_.slot(index);
    switch (s.kind) {
      case NodeKind::Document:
      case NodeKind::DocumentFragment:
        if (s.first_child == no_slot) return no_slot;
        push(index, 0, false, false);
        return s.first_child;
      case NodeKind::Doctype: append_doctype(out_, *store_.doctype_data(id_at(index))); return no_slot;
      case NodeKind::Comment: {
        const std::string_view text = *store_.character_data(id_at(index));
        char* p = out_.room(text.size() + 7);
        std::memcpy(p, "<!--", 4);
        p = put(p + 4, text);
        std::memcpy(p, "-->", 3);
        out_.commit(p + 3);
        return no_slot;
      }
      case NodeKind::Text: append_escaped<true>(out_, *store_.character_data(id_at(index))); return no_slot;
      case NodeKind::Element: break;
    }
    const ElementData e = store_.element_at(index);
    const Tag& tag = tags_.get(store_, e.name_id);
    char* p;
    if (tag.fits) [[likely]] {
      p = out_.room(16);
      std::memcpy(p, tag.start, 16);
      out_.commit(p + 1 + tag.length);
    } else {
      p = out_.room(e.name.size() + 1);
      *p = '<';
      out_.commit(put(p + 1, e.name));
    }
    for (std::size_t i = 0, n = e.attributes.size(); i < n; ++i) {
      const Attribute a = e.attributes[i];
      p = out_.room(a.name.size() + 3 + 16);
      *p = ' ';
      p = put_name(p + 1, a.name);
      p[0] = '=';
      p[1] = '"';
      out_.commit(p + 2);
      append_escaped<false>(out_, a.value);
      // The escape leaves block_slack bytes of room after what it wrote.
      p = out_.data() + out_.size();
      *p = '"';
      out_.commit(p + 1);
    }
    p = out_.room(1);
    *p = '>';
    out_.commit(p + 1);
    if (tag.is_void) return no_slot;
    std::uint32_t first = s.first_child;
    bool owns_template = false;
    if (e.template_content) {
      const NodeId content = *e.template_content;
      if (!store_.is_valid(content)) return std::unexpected(StoreError::invalid_node(content));
      // The store lets a template be moved into its own content (at any depth); such a
      // template is shown empty where it reappears inside itself, so the walk ends.
      owns_template = open_templates_.insert(index).second;
      first = owns_template ? store_.slot(content).first_child : no_slot;
    }
    if (first == no_slot) {
      close_tag(e.name_id);
      if (owns_template) open_templates_.erase(index);
      return no_slot;
    }
    push(index, e.name_id, true, owns_template);
    return first;
  }

  void close(const Open& entry) {
    if (!entry.element) return;
    if (entry.owns_template) open_templates_.erase(entry.node);
    close_tag(entry.name_id);
  }

  [[gnu::always_inline]] void close_tag(std::uint32_t name_id) {
    const Tag& tag = tags_.get(store_, name_id);
    if (tag.fits) [[likely]] {
      char* p = out_.room(16);
      std::memcpy(p, tag.end, 16);
      out_.commit(p + 3 + tag.length);
      return;
    }
    const std::string_view name = store_.name_text(name_id);
    char* p = out_.room(name.size() + 3);
    p[0] = '<';
    p[1] = '/';
    p = put(p + 2, name);
    *p = '>';
    out_.commit(p + 1);
  }

  const DocumentStore& store_;
  OutputBuffer& out_;
  TagCache& tags_;
  std::vector<Open> open_;
  std::unordered_set<std::uint32_t> open_templates_;
};

// The std::string forms write through a per-thread buffer and copy once.
OutputBuffer& scratch() {
  thread_local OutputBuffer buffer;
  if (buffer.capacity() > (std::size_t{32} << 20)) buffer.reset();
  buffer.clear();
  return buffer;
}

}  // namespace

void append_escaped_text(OutputBuffer& out, std::string_view text) { append_escaped<true>(out, text); }
void append_escaped_attribute(OutputBuffer& out, std::string_view value) { append_escaped<false>(out, value); }

bool is_void_element(std::string_view name) { return is_void_name(name); }

StoreResult<void> serialize_node_into(const DocumentStore& store, NodeId node, OutputBuffer& out) {
  const std::size_t start = out.size();
  auto result = NodeWriter(store, out).write(node);
  if (!result) out.truncate(start);
  return result;
}

StoreResult<void> serialize_node_into(const DocumentStore& store, NodeId node, std::string& out) {
  OutputBuffer& buffer = scratch();
  NC_TRY_VOID(serialize_node_into(store, node, buffer));
  out.append(buffer.view());
  return {};
}

StoreResult<void> serialize_children_into(const DocumentStore& store, NodeId node, OutputBuffer& out) {
  NC_TRY_VOID(store.validate(node));
  const std::size_t start = out.size();
  for (std::uint32_t c = store.slot(node).first_child; c != no_slot; c = store.slot(c).next_sibling) {
    auto written = c < store.slot_count() ? serialize_node_into(store, id_at(c), out)
                                          : StoreResult<void>(std::unexpected(StoreError::invalid_node(id_at(c))));
    if (!written) {
      out.truncate(start);
      return written;
    }
  }
  return {};
}

StoreResult<std::string> serialize_children(const DocumentStore& store, NodeId node) {
  OutputBuffer& buffer = scratch();
  NC_TRY_VOID(serialize_children_into(store, node, buffer));
  return std::string(buffer.view());
}

StoreResult<void> text_content_into(const DocumentStore& store, NodeId node, OutputBuffer& out) {
  NC_TRY_VOID(store.validate(node));
  const NodeSlot& root = store.slot(node);
  if (root.kind == NodeKind::Text) {
    out.append(*store.character_data(node));
    return {};
  }
  if (root.kind == NodeKind::Doctype || root.kind == NodeKind::Comment) return {};
  const std::size_t start = out.size();
  // Preorder by links, climbing back by parent links and stopping at the root.
  std::uint32_t current = root.first_child;
  while (current != no_slot) {
    if (current >= store.slot_count()) {
      out.truncate(start);
      return std::unexpected(StoreError::invalid_node(id_at(current)));
    }
    const NodeSlot& s = store.slot(current);
    if (s.kind == NodeKind::Text) out.append(*store.character_data(id_at(current)));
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

StoreResult<void> text_content_into(const DocumentStore& store, NodeId node, std::string& out) {
  OutputBuffer& buffer = scratch();
  NC_TRY_VOID(text_content_into(store, node, buffer));
  out.append(buffer.view());
  return {};
}

}  // namespace nc::serializer
