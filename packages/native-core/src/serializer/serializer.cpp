// HTML serialization and text content. Both walks are loops: serialization keeps an
// explicit stack of the containers whose end is pending (it cannot climb by parent
// links, because a template element's children are taken from its content fragment,
// whose parent link names nothing); text content climbs by parent links.
//
// A walk writes through one plain pointer kept in a register, asking the buffer for more
// room only when a piece would not fit. Escaping works sixteen bytes at a time where
// SSE2 is there (thirty-two over long plain runs): each block is stored to the output
// before it is checked (the room asked for leaves a block of slack), so a block without
// a byte to escape costs one load, one store and one test. The walk also notes the
// largest byte it wrote, from which the JavaScript string's form is chosen.
#include "serializer/serializer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "node/result.h"
#include "node/retention.h"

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
  top_ = 0;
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
  if (n <= 16) copy_short(p, src, n);
  else std::memcpy(p, src, n);
  return p + n;
}
inline char* put(char* p, std::string_view s) { return put(p, s.data(), s.size()); }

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

// The cursor of a walk that writes through its own pointer: `p` is where the next byte
// goes, `limit` the end of the room. The buffer hears of the bytes at commit.
struct Room {
  char* p;
  char* limit;
};
// Commits up to `p` and makes room for n more bytes.
[[gnu::noinline]] Room renew(OutputBuffer& out, char* p, std::size_t n) {
  out.commit(p);
  char* q = out.room(n);
  return {q, out.data() + out.capacity()};
}

// The largest byte a walk wrote. Kept in a general register: blocks with a byte above
// 0x7F are rare, and only they compute their largest byte.
struct Top {
  unsigned byte = 0;
  [[nodiscard]] std::uint8_t value() const { return static_cast<std::uint8_t>(byte); }
};
#if defined(__SSE2__)
inline unsigned largest_byte(__m128i v) {
  v = _mm_max_epu8(v, _mm_srli_si128(v, 8));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 4));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 2));
  v = _mm_max_epu8(v, _mm_srli_si128(v, 1));
  return static_cast<unsigned>(_mm_cvtsi128_si32(v)) & 0xFF;
}
#endif
// Takes the bytes of `s`, a piece copied without escaping, into `top`.
inline void note_top(Top& top, std::string_view s) {
  std::size_t i = 0;
#if defined(__SSE2__)
  __m128i lanes = _mm_setzero_si128();
  for (; i + 16 <= s.size(); i += 16)
    lanes = _mm_max_epu8(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
  top.byte = std::max(top.byte, largest_byte(lanes));
#endif
  for (; i < s.size(); ++i) top.byte = std::max(top.byte, static_cast<unsigned>(static_cast<unsigned char>(s[i])));
}

// Text, or attribute values in the fixed form (& " <) or as "serializing HTML fragments"
// escapes them (& " < > and the no-break space), into room already asked for: on entry
// limit - p holds the input plus block_slack, on return at least block_slack.
enum class Escape : std::uint8_t { Text, Attribute, HtmlAttribute };
template <Escape E>
[[gnu::always_inline]] inline char* escape_into(OutputBuffer& out, char* p, char*& limit, std::string_view in,
                                                Top& top) {
  const char* s = in.data();
  const char* const end = s + in.size();
  while (s != end) {
#if defined(__SSE2__)
    // Long runs two blocks at a time while they hold nothing to escape and only ASCII.
    for (; end - s >= 32; s += 32, p += 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), b);
      const auto hits = [](__m128i v) {
        __m128i h = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
        if constexpr (E != Escape::Attribute) h = _mm_or_si128(h, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
        if constexpr (E != Escape::Text) h = _mm_or_si128(h, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        // Any byte above 0x7F (the no-break space's lead among them) leaves the run.
        return _mm_or_si128(h, v);
      };
      if (_mm_movemask_epi8(_mm_or_si128(hits(a), hits(b)))) break;
    }
    if (s == end) break;
#endif
    [[maybe_unused]] const std::size_t left = static_cast<std::size_t>(end - s);  // the block path's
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
    if (_mm_movemask_epi8(v)) [[unlikely]]
      top.byte = std::max(top.byte, largest_byte(v));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
    if constexpr (E != Escape::Attribute) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2))));
    }
    if constexpr (E != Escape::Text) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
    // One byte at a time.
    const unsigned char c = static_cast<unsigned char>(*s);
    *p = static_cast<char>(c);
    step = 1;
    mask =
        c == '&' || c == '<' || (E != Escape::Attribute && (c == '>' || c == 0xC2)) || (E != Escape::Text && c == '"');
    top.byte = std::max(top.byte, static_cast<unsigned>(c));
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
      case '&':
        p = put_escape(p, "&amp;");
        ++s;
        break;
      case '<':
        p = put_escape(p, "&lt;");
        ++s;
        break;
      case '>':
        p = put_escape(p, "&gt;");
        ++s;
        break;
      case '"':
        p = put_escape(p, "&quot;");
        ++s;
        break;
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
      const Room r = renew(out, p, rest + block_slack);
      p = r.p;
      limit = r.limit;
    }
  }
  return p;
}

template <Escape E>
void append_escaped(OutputBuffer& out, std::string_view in) {
  char* p = out.room(in.size() + block_slack);
  char* limit = out.data() + out.capacity();
  Top top;
  out.commit(escape_into<E>(out, p, limit, in, top));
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
    case 5: return w == word_of("embed") || w == word_of("input") || w == word_of("param") || w == word_of("track");
    default: return w == word_of("source");
  }
}

// The HTML elements that "serialize as void", and those whose text children are written
// literally (noscript too: the parser runs with scripting on).
constexpr std::string_view html_void_names[] = {"area",  "base",  "basefont", "bgsound", "br",    "col",
                                                "embed", "frame", "hr",       "img",     "input", "keygen",
                                                "link",  "meta",  "param",    "source",  "track", "wbr"};
constexpr std::string_view raw_text_names[] = {"style",   "script",   "xmp",       "iframe",
                                               "noembed", "noframes", "plaintext", "noscript"};
template <std::size_t N>
bool among(std::string_view name, const std::string_view (&names)[N]) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The two forms a walk writes: the fixed one of serializeNode, and the HTML standard's
// "serializing HTML fragments" (names in their own case with prefixes, its void and
// raw-text elements, its attribute escapes, doctypes by name only).
enum class Form : std::uint8_t { Fixed, Html };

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

// Start tag, end tag and attribute lead of each name of a store (element and attribute
// names share one table), made on first use in a walk and padded so that a piece of a
// name up to 13 bytes goes out with one block store.
struct Tag {
  char start[16];       // "<name", zeros after
  char end[16];         // "</name>"
  char lead[16];        // " name=\""
  std::uint32_t stamp;  // the walk that made it; any other walk remakes it
  std::uint8_t length;  // of the name, when it fits the blocks
  std::uint8_t top;     // the name's largest byte
  bool fits;
  bool is_void;
  bool is_template;
  bool raw_text;          // text children are written as they are
  std::string_view text;  // the name as written; valid for the walk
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
  // A walk uses one form throughout, so one stamp covers the tags of either.
  template <Form F>
  [[gnu::always_inline]] const Tag& get(const DocumentStore& store, std::uint32_t name_id) {
    Tag& t = tags_[name_id];
    if (t.stamp != stamp_) [[unlikely]] {
      if constexpr (F == Form::Fixed) {
        const std::string_view name = store.name_text(name_id);
        make(t, name, is_void_name(name), name == "template", false);
      } else {
        make_html(t, *store.name_info(name_id));
      }
    }
    return t;
  }

 private:
  // An attribute's number never names an element, and a plain number (an HTML element or
  // a namespace-less attribute) is written as its text either way.
  [[gnu::noinline]] void make_html(Tag& t, const NameInfo& name) {
    const bool html = name.namespace_id == ns::html;
    make(t, name.serialized, html && among(name.local, html_void_names), html && name.local == "template",
         html && among(name.local, raw_text_names));
  }
  [[gnu::noinline]] void make(Tag& t, std::string_view name, bool is_void, bool is_template, bool raw_text) {
    t = Tag{};
    t.stamp = stamp_;
    t.is_void = is_void;
    t.is_template = is_template;
    t.raw_text = raw_text;
    t.text = name;
    Top name_top;
    note_top(name_top, name);
    t.top = name_top.value();
    t.fits = name.size() <= tag_block_name;
    if (!t.fits) return;
    t.length = static_cast<std::uint8_t>(name.size());
    t.start[0] = '<';
    t.end[0] = '<';
    t.end[1] = '/';
    t.lead[0] = ' ';
    // An element made by createElement("") has an empty name, whose data may be null.
    if (!name.empty()) {
      std::memcpy(t.start + 1, name.data(), name.size());
      std::memcpy(t.end + 2, name.data(), name.size());
      std::memcpy(t.lead + 1, name.data(), name.size());
    }
    t.end[2 + name.size()] = '>';
    t.lead[1 + name.size()] = '=';
    t.lead[2 + name.size()] = '"';
  }
  std::vector<Tag> tags_;
  std::uint32_t stamp_ = 0;
};

inline void store_block(char* p, const char* block) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(block)));
#else
  std::memcpy(p, block, 16);
#endif
}

// The containers whose end is pending, innermost last. A walk of ordinary depth keeps
// them in place; a deep one moves them to the heap.
class OpenStack {
 public:
  struct Open {
    std::uint32_t node;
    std::uint32_t name_id;
    bool element;        // false for a document or fragment, and a root written without its tags
    bool owns_template;  // this visit entered the element's content fragment
    bool raw_text;       // its text children are written as they are
  };
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const Open& back() const { return base_[size_ - 1]; }
  void pop() { --size_; }
  void push(std::uint32_t node, std::uint32_t name_id, bool element, bool owns_template, bool raw_text) {
    if (size_ == capacity_) [[unlikely]]
      grow();
    Open& o = base_[size_++];
    o.node = node;
    o.name_id = name_id;
    o.element = element;
    o.owns_template = owns_template;
    o.raw_text = raw_text;
  }

 private:
  [[gnu::noinline]] void grow() {
    std::vector<Open> bigger(capacity_ * 2);
    std::memcpy(bigger.data(), base_, size_ * sizeof(Open));
    heap_ = std::move(bigger);
    base_ = heap_.data();
    capacity_ = heap_.size();
  }
  static constexpr std::size_t in_place = 64;
  Open local_[in_place];
  Open* base_ = local_;
  std::size_t size_ = 0;
  std::size_t capacity_ = in_place;
  std::vector<Open> heap_;
};

class NodeWriter {
 public:
  NodeWriter(const DocumentStore& store, OutputBuffer& out) : store_(store), out_(out), tags_(tag_cache()) {
    tags_.start(store.name_count());
  }

  // Writes the subtree of `root` (without `root`'s own tags unless include_root; a
  // template's content then); the bytes' upper bound goes to `top_out`.
  template <Form F>
  StoreResult<void> write(NodeId root, Top& top_out, bool include_root = true) {
    // A local, so that it stays in registers: the output bytes could alias `top_out`.
    Top top;
    NC_TRY_VOID(store_.validate(root));
    const DocumentStore& store = store_;
    const std::size_t slot_count = store.slot_count();
    char* p = out_.room(64);
    char* limit = out_.data() + out_.capacity();
    const auto ensure = [&](std::size_t n) __attribute__((always_inline)) {
      if (static_cast<std::size_t>(limit - p) < n) [[unlikely]] {
        const Room r = renew(out_, p, n);
        p = r.p;
        limit = r.limit;
      }
    };
    const auto close_tag = [&](std::uint32_t name_id) __attribute__((always_inline)) {
      const Tag& tag = tags_.get<F>(store, name_id);
      if (tag.fits) [[likely]] {
        ensure(16);
        store_block(p, tag.end);
        p += 3 + tag.length;
        return;
      }
      const std::string_view name = tag.text;
      ensure(name.size() + 3);
      p[0] = '<';
      p[1] = '/';
      p = put(p + 2, name);
      *p++ = '>';
    };
    const auto fail = [&](std::uint32_t index) -> StoreResult<void> {
      out_.commit(p);
      top_out = top;
      return std::unexpected(StoreError::invalid_node(id_at(index)));
    };

    // The first child to write of an element whose start tag is out: its content's for a
    // template. False when the content fragment names no node.
    const auto children_of = [&](std::uint32_t element, const Tag& tag, std::uint32_t& first,
                                 bool& owns_template) -> bool {
      first = store.slot(element).first_child;
      owns_template = false;
      if (tag.is_template) [[unlikely]] {
        if (const std::optional<NodeId> content = store.element_at(element).template_content) {
          if (!store.is_valid(*content)) return false;
          // The store lets a template be moved into its own content (at any depth); such
          // a template is shown empty where it reappears inside itself, so the walk ends.
          owns_template = open_templates_.insert(element).second;
          first = owns_template ? store.slot(*content).first_child : no_slot;
        }
      }
      return true;
    };
    const auto bad_content = [&](std::uint32_t element) -> StoreResult<void> {
      out_.commit(p);
      top_out = top;
      return std::unexpected(StoreError::invalid_node(*store.element_at(element).template_content));
    };

    std::uint32_t current = root.index;
    // A text root's own parent says whether it is raw text.
    bool root_raw_text = false;
    if constexpr (F == Form::Html) {
      const NodeSlot& r = store.slot(current);
      if (r.kind == NodeKind::Text && r.parent != no_slot && store.slot(r.parent).kind == NodeKind::Element)
        root_raw_text = tags_.get<F>(store, store.element_record_at(r.parent).name).raw_text;
    }
    if (!include_root) {
      const NodeSlot& r = store.slot(current);
      std::uint32_t first = no_slot;
      bool owns_template = false;
      bool raw_text = false;
      if (r.kind == NodeKind::Element) {
        const Tag& tag = tags_.get<F>(store, store.element_record_at(current).name);
        raw_text = tag.raw_text;
        // An element that serializes as void has no inner HTML, children or not.
        if (!tag.is_void && !children_of(current, tag, first, owns_template)) return bad_content(current);
      } else if (r.kind == NodeKind::Document || r.kind == NodeKind::DocumentFragment) {
        first = r.first_child;
      }
      if (first == no_slot) {
        if (owns_template) open_templates_.erase(current);
        out_.commit(p);
        top_out = top;
        return {};
      }
      if (first >= slot_count) return fail(first);
      open_.push(current, 0, false, owns_template, raw_text);
      current = first;
    }
    for (;;) {
      const NodeSlot& s = store.slot(current);
      std::uint32_t first = no_slot;
      if (s.kind == NodeKind::Text) {
        const std::string_view text = store.character_data_at(current);
        if (F == Form::Html && (open_.empty() ? root_raw_text : open_.back().raw_text)) [[unlikely]] {
          note_top(top, text);
          ensure(text.size());
          p = put(p, text);
        } else {
          ensure(text.size() + block_slack);
          p = escape_into<Escape::Text>(out_, p, limit, text, top);
        }
      } else if (s.kind == NodeKind::Element) {
        const ElementRecord& e = store.element_record_at(current);
        const Tag& tag = tags_.get<F>(store, e.name);
        top.byte = std::max<unsigned>(top.byte, tag.top);
        if (tag.fits) [[likely]] {
          ensure(16);
          store_block(p, tag.start);
          p += 1 + tag.length;
        } else {
          const std::string_view name = tag.text;
          ensure(name.size() + 1);
          *p = '<';
          p = put(p + 1, name);
        }
        for (const AttributeRecord& a : store.attribute_records(e)) {
          const Tag& lead = tags_.get<F>(store, a.name);
          top.byte = std::max<unsigned>(top.byte, lead.top);
          const std::string_view value = store.text_of(a.value);
          if (lead.fits) [[likely]] {
            ensure(16 + value.size() + block_slack);
            store_block(p, lead.lead);
            p += 3 + lead.length;
          } else {
            const std::string_view name = lead.text;
            ensure(name.size() + 3 + value.size() + block_slack);
            *p = ' ';
            p = put(p + 1, name);
            p[0] = '=';
            p[1] = '"';
            p += 2;
          }
          p = escape_into < F == Form::Fixed ? Escape::Attribute : Escape::HtmlAttribute > (out_, p, limit, value, top);
          // The escape leaves block_slack bytes of room after what it wrote.
          *p++ = '"';
        }
        ensure(1);
        *p++ = '>';
        if (!tag.is_void) {
          bool owns_template = false;
          if (!children_of(current, tag, first, owns_template)) return bad_content(current);
          if (first == no_slot) {
            close_tag(e.name);
            if (owns_template) open_templates_.erase(current);
          } else {
            open_.push(current, e.name, true, owns_template, tag.raw_text);
          }
        }
      } else {
        switch (s.kind) {
          case NodeKind::Document:
          case NodeKind::DocumentFragment:
            first = s.first_child;
            if (first != no_slot) open_.push(current, 0, false, false, false);
            break;
          case NodeKind::Doctype: {
            out_.commit(p);
            const std::size_t before = out_.size();
            const DoctypeData& doctype = *store.doctype_data(id_at(current));
            if constexpr (F == Form::Fixed) {
              append_doctype(out_, doctype);
            } else {
              out_.append("<!DOCTYPE ");
              out_.append(doctype.name);
              out_.append(">");
            }
            note_top(top, out_.view().substr(before));
            p = out_.room(0);
            limit = out_.data() + out_.capacity();
            break;
          }
          case NodeKind::Comment: {
            const std::string_view text = store.character_data_at(current);
            note_top(top, text);
            ensure(text.size() + 7);
            std::memcpy(p, "<!--", 4);
            p = put(p + 4, text);
            std::memcpy(p, "-->", 3);
            p += 3;
            break;
          }
          default: break;
        }
      }
      if (first != no_slot) {
        if (first >= slot_count) return fail(first);
        current = first;
        continue;
      }
      // `current` is complete; close the containers it ends, then go to the next sibling.
      for (;;) {
        if (open_.empty()) {
          out_.commit(p);
          top_out = top;
          return {};
        }
        const std::uint32_t next = store.slot(current).next_sibling;
        if (next != no_slot) {
          if (next >= slot_count) return fail(next);
          current = next;
          break;
        }
        const OpenStack::Open& top_entry = open_.back();
        current = top_entry.node;
        if (top_entry.owns_template) open_templates_.erase(top_entry.node);
        if (top_entry.element) close_tag(top_entry.name_id);
        open_.pop();
      }
    }
  }

 private:
  static TagCache& tag_cache() {
    thread_local TagCache cache;
    return cache;
  }

  const DocumentStore& store_;
  OutputBuffer& out_;
  TagCache& tags_;
  OpenStack open_;
  std::unordered_set<std::uint32_t> open_templates_;
};

// The std::string forms write through a per-thread buffer and copy once.
OutputBuffer& scratch() {
  thread_local OutputBuffer buffer;
  if (buffer.capacity() > nc::retention::serializer_scratch_bytes) buffer.reset();
  buffer.clear();
  return buffer;
}

}  // namespace

void append_escaped_text(OutputBuffer& out, std::string_view text) { append_escaped<Escape::Text>(out, text); }
void append_escaped_attribute(OutputBuffer& out, std::string_view value) {
  append_escaped<Escape::Attribute>(out, value);
}

bool is_void_element(std::string_view name) { return is_void_name(name); }

namespace {

template <Form F>
StoreResult<void> write_into(const DocumentStore& store, NodeId node, bool include_root, OutputBuffer& out) {
  const std::size_t start = out.size();
  const std::uint8_t before = out.top();
  Top top;
  auto result = NodeWriter(store, out).write<F>(node, top, include_root);
  if (!result) out.truncate(start);
  // The walk's bytes are bounded by its Top; what was there before keeps its bound.
  out.set_top(result ? std::max(before, top.value()) : before);
  return result;
}

}  // namespace

StoreResult<void> serialize_node_into(const DocumentStore& store, NodeId node, OutputBuffer& out) {
  return write_into<Form::Fixed>(store, node, true, out);
}

StoreResult<void> serialize_html_into(const DocumentStore& store, NodeId node, bool include_self, OutputBuffer& out) {
  return write_into<Form::Html>(store, node, include_self, out);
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
  store.walk_descendants(node.index, [&](std::uint32_t current) {
    if (store.slot(current).kind == NodeKind::Text) out.append(*store.character_data(id_at(current)));
    return false;
  });
  return {};
}

StoreResult<void> text_content_into(const DocumentStore& store, NodeId node, std::string& out) {
  OutputBuffer& buffer = scratch();
  NC_TRY_VOID(text_content_into(store, node, buffer));
  out.append(buffer.view());
  return {};
}

}  // namespace nc::serializer
