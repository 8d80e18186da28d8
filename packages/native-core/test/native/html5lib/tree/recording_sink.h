// recording_sink.h: a TreeSink that keeps the whole tree (namespaces, prefixes, template
// contents) and prints it in the html5lib tree-construction format. Used by the html5lib
// harness, the unit tests and the native benchmarks. Header-only, so a benchmark program
// can use it without linking test code.
//
// It also does what a DOM does when the parser pops an `option`: "maybe clone an option
// into selectedcontent", with the selectedness of a single-choice select (the last option
// with `selected`, else the first option) as it stands at that moment.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "html/tree_builder.h"
#include "html/tree_sink.h"

namespace html::testing {

// Stores each node in one vector and uses its index as the handle, with parent, child and sibling
// links held as handles too. Calls that change the tree pass through two private helpers: detach
// unlinks a node and link_before links it in, so a node that is already placed must be detached
// before it is linked again. The vector only grows, which keeps handles valid for the sink's
// lifetime, while references to nodes can die whenever a node is created. When an option is
// popped, its enclosing select is searched and the option's children may be copied into a
// selectedcontent element. After the parse, dump walks the links and builds the text.
class RecordingSink {
 public:
  using Handle = std::uint32_t;
  // The largest 32-bit value marks a missing link, because 0 is a real handle, that of the
  // document.
  static constexpr Handle none = 0xFFFFFFFFu;

  enum class Kind : std::uint8_t { Document, Doctype, Element, Text, Comment, Fragment };

  struct StoredAttribute {
    Namespace ns = Namespace::None;
    std::string local, prefix, value;
  };

  struct Node {
    Kind kind = Kind::Element;
    std::string local, prefix;  // element name; local also holds text, comment and doctype name
    QualifiedName name;         // ns and atom; its views are refreshed by element_name()
    std::string public_id, system_id;
    std::vector<StoredAttribute> attributes;
    Handle parent = none, first_child = none, last_child = none, prev = none, next = none;
    // Handle of a separate Fragment node. It has no parent link back to the template, so walks
    // over first_child and next don't enter it.
    Handle contents = none;  // template contents
    bool annotation_xml_integration_point = false;
  };

  // The document must be the first node made: document(), append_doctype and the default root of
  // dump all rely on it having index 0.
  RecordingSink() { nodes_.emplace_back().kind = Kind::Document; }

  // ---- TreeSink -------------------------------------------------------------------
  Handle document() { return 0; }

  Handle create_element(const QualifiedName& name, std::span<const Attribute> attributes, ElementFlags flags) {
    const Handle h = new_node(Kind::Element);
    Node& n = nodes_[h];
    n.local.assign(name.local);
    n.prefix.assign(name.prefix);
    // The views must point at the node's own copies, since the caller's strings need not outlive
    // this call.
    n.name = QualifiedName{name.ns, name.atom, n.local, n.prefix};
    n.attributes.reserve(attributes.size());
    for (const Attribute& a : attributes)
      n.attributes.push_back(
          StoredAttribute{a.name.ns, std::string(a.name.local), std::string(a.name.prefix), std::string(a.value)});
    n.annotation_xml_integration_point = flags.annotation_xml_integration_point;
    // Counts creations, not presence in the tree; removing the element later does not lower it.
    if (name.ns == Namespace::Html && name.local == "selectedcontent") ++selectedcontents_;
    if (flags.template_element) {
      // Creating the fragment may reallocate nodes_ and leave n dangling, so the element is looked
      // up again by handle on the next line.
      const Handle contents = new_node(Kind::Fragment);
      nodes_[h].contents = contents;
    }
    return h;
  }

  Handle create_comment(std::string_view text) {
    const Handle h = new_node(Kind::Comment);
    nodes_[h].local.assign(text);
    return h;
  }

  void append(Handle parent, Handle child) {
    // Detaching has to come first. If child were already the last child of parent, link_before
    // would read it as its own previous sibling and tie the list into a loop.
    detach(child);
    link_before(parent, child, none);
  }

  // Adjacent text is merged: appending "ab" and then "c" leaves one Text node "abc". Empty text
  // creates no node.
  void append_text(Handle parent, std::string_view text) {
    if (text.empty()) return;
    const Handle last = nodes_[parent].last_child;
    if (last != none && nodes_[last].kind == Kind::Text) {
      nodes_[last].local.append(text);
      return;
    }
    const Handle t = new_node(Kind::Text);
    nodes_[t].local.assign(text);
    link_before(parent, t, none);
  }

  void insert_before(Handle sibling, Handle node) {
    // A sibling without a parent gives no place to insert, so the call does nothing and node stays
    // where it was.
    const Handle parent = nodes_[sibling].parent;
    if (parent == none) return;
    detach(node);
    link_before(parent, node, sibling);
  }

  void insert_text_before(Handle sibling, std::string_view text) {
    if (text.empty()) return;
    const Handle parent = nodes_[sibling].parent;
    if (parent == none) return;
    // The text lands directly before sibling, so the node to merge with is sibling's previous one,
    // not the parent's last child.
    const Handle prev = nodes_[sibling].prev;
    if (prev != none && nodes_[prev].kind == Kind::Text) {
      nodes_[prev].local.append(text);
      return;
    }
    const Handle t = new_node(Kind::Text);
    nodes_[t].local.assign(text);
    link_before(parent, t, sibling);
  }

  // Used for foster parenting, where content misplaced in a table goes before the table. If
  // element (the table) has no parent, child becomes the last child of previous instead.
  void append_based_on_parent_node(Handle element, Handle previous, Handle child) {
    if (nodes_[element].parent != none) insert_before(element, child);
    else append(previous, child);
  }

  void append_text_based_on_parent_node(Handle element, Handle previous, std::string_view text) {
    if (nodes_[element].parent != none) insert_text_before(element, text);
    else append_text(previous, text);
  }

  void append_doctype(std::string_view name, std::string_view public_id, std::string_view system_id) {
    const Handle h = new_node(Kind::Doctype);
    nodes_[h].local.assign(name);
    nodes_[h].public_id.assign(public_id);
    nodes_[h].system_id.assign(system_id);
    link_before(0, h, none);
  }

  Handle template_contents(Handle h) { return nodes_[h].contents; }
  const QualifiedName& element_name(Handle h) {
    // Short strings usually keep their characters inside the string object, so moving a node can
    // change their address. The returned reference itself holds only until the next node is
    // created.
    Node& n = nodes_[h];  // nodes move as the vector grows: point the views again
    n.name.local = n.local;
    n.name.prefix = n.prefix;
    return n.name;
  }
  bool is_mathml_annotation_xml_integration_point(Handle h) { return nodes_[h].annotation_xml_integration_point; }
  bool same_node(Handle a, Handle b) { return a == b; }

  void add_attrs_if_missing(Handle h, std::span<const Attribute> attributes) {
    Node& n = nodes_[h];
    // Keys join the namespace number and the local name, so equal local names in different
    // namespaces stay distinct. Existing values are never overwritten, and as insert also records
    // new keys, the first of two equal incoming attributes wins.
    std::unordered_set<std::string> present;
    for (const StoredAttribute& s : n.attributes) present.insert(std::to_string(int(s.ns)) + ':' + s.local);
    for (const Attribute& a : attributes) {
      if (present.insert(std::to_string(int(a.name.ns)) + ':' + std::string(a.name.local)).second)
        n.attributes.push_back(
            StoredAttribute{a.name.ns, std::string(a.name.local), std::string(a.name.prefix), std::string(a.value)});
    }
  }

  void remove_from_parent(Handle h) { detach(h); }

  // Each append detaches the current first child, which both advances the loop and keeps the
  // order. from and to must be different nodes, or the list would never empty.
  void reparent_children(Handle from, Handle to) {
    while (nodes_[from].first_child != none) append(to, nodes_[from].first_child);
  }

  void set_quirks_mode(QuirksMode mode) { quirks_ = mode; }
  void parse_error(std::string_view) { ++errors_; }
  // Each request is refused and leaves the tree untouched.
  bool attach_declarative_shadow_root(Handle, Handle, const ShadowRootRequest&) { return false; }

  void option_popped(Handle option) { maybe_clone_option_into_selectedcontent(option); }

  // ---- reading back ---------------------------------------------------------------
  [[nodiscard]] const Node& node(Handle h) const { return nodes_[h]; }
  [[nodiscard]] std::size_t node_count() const { return nodes_.size(); }
  [[nodiscard]] std::size_t error_count() const { return errors_; }
  [[nodiscard]] QuirksMode quirks_mode() const { return quirks_; }

  // The html5lib tree format of the children of `root` (the document, or a fragment
  // parse's html root), one "| " line per node, with an explicit stack.
  [[nodiscard]] std::string dump(Handle root = 0) const {
    std::string out;
    struct Item {
      Handle node;
      int depth;
      bool contents_label;  // the "content" line of a template, then its children
    };
    // The item on top is printed next, so whatever should appear later has to be pushed earlier.
    std::vector<Item> stack;
    auto push_children = [&](Handle parent, int depth) {
      // Pushed in reverse so the first child comes off first.
      std::size_t mark = stack.size();
      for (Handle c = nodes_[parent].first_child; c != none; c = nodes_[c].next) stack.push_back({c, depth, false});
      // Only the entries above mark are reversed; older ones wait for nodes further on in the
      // output.
      std::reverse(stack.begin() + std::ptrdiff_t(mark), stack.end());
    };
    push_children(root, 0);
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      const Node& n = nodes_[item.node];
      out += "| ";
      out.append(std::size_t(item.depth) * 2, ' ');
      // Here item.node is the fragment, not the template. A template at depth 1 prints its
      // "content" line at depth 2 and the nodes inside at depth 3.
      if (item.contents_label) {
        out += "content\n";
        push_children(item.node, item.depth + 1);
        continue;
      }
      switch (n.kind) {
        case Kind::Doctype:
          out += "<!DOCTYPE ";
          out += n.local;
          // One identifier is enough to print both, so an empty public id with system id
          // "about:legacy-compat" gives <!DOCTYPE html "" "about:legacy-compat">.
          if (!n.public_id.empty() || !n.system_id.empty()) {
            out += " \"" + n.public_id + "\" \"" + n.system_id + "\"";
          }
          out += ">\n";
          break;
        case Kind::Comment: out += "<!-- " + n.local + " -->\n"; break;
        case Kind::Text: out += "\"" + n.local + "\"\n"; break;
        case Kind::Element: {
          out += '<';
          if (n.name.ns == Namespace::Svg) out += "svg ";
          else if (n.name.ns == Namespace::MathMl) out += "math ";
          out += n.local;
          out += ">\n";
          // Sorting works on the printed name, including its namespace word: href in the XLink
          // namespace sorts as "xlink href". The value pointers stay valid because dump changes no
          // node.
          std::vector<std::pair<std::string, const std::string*>> attrs;
          for (const StoredAttribute& a : n.attributes) {
            std::string key;
            if (a.ns == Namespace::XLink) key = "xlink ";
            else if (a.ns == Namespace::Xml) key = "xml ";
            else if (a.ns == Namespace::Xmlns) key = "xmlns ";
            key += a.local;
            attrs.emplace_back(std::move(key), &a.value);
          }
          std::sort(attrs.begin(), attrs.end(),
                    [](const auto& a, const auto& b) { return utf16_less(a.first, b.first); });
          for (const auto& [key, value] : attrs) {
            out += "| ";
            out.append(std::size_t(item.depth + 1) * 2, ' ');
            out += key + "=\"" + *value + "\"\n";
          }
          // Children after the attributes; a template's contents after its children.
          if (n.contents != none) stack.push_back({n.contents, item.depth + 1, true});
          push_children(item.node, item.depth + 1);
          break;
        }
        case Kind::Document:
        case Kind::Fragment: break;
      }
    }
    return out;
  }

 private:
  // May reallocate nodes_, so any Node reference taken before the call must be fetched again after
  // it.
  Handle new_node(Kind kind) {
    const auto h = static_cast<Handle>(nodes_.size());
    nodes_.emplace_back().kind = kind;
    return h;
  }

  // Does nothing for a node without a parent. The node keeps its own children, so a whole subtree
  // moves with it, and it stays in nodes_.
  void detach(Handle h) {
    Node& n = nodes_[h];
    if (n.parent == none) return;
    Node& p = nodes_[n.parent];
    if (n.prev != none) nodes_[n.prev].next = n.next;
    else p.first_child = n.next;
    if (n.next != none) nodes_[n.next].prev = n.prev;
    else p.last_child = n.prev;
    n.parent = n.prev = n.next = none;
  }

  // Requires an unlinked child, and a before that is either a child of parent or none, meaning at
  // the end. With children A and C, linking B before C takes A from C.prev, then sets A.next and
  // C.prev to B.
  void link_before(Handle parent, Handle child, Handle before) {
    Node& c = nodes_[child];
    Node& p = nodes_[parent];
    c.parent = parent;
    c.next = before;
    c.prev = before == none ? p.last_child : nodes_[before].prev;
    if (c.prev != none) nodes_[c.prev].next = child;
    else p.first_child = child;
    if (before != none) nodes_[before].prev = child;
    else p.last_child = child;
  }

  // Attribute names compare by UTF-16 code units; in UTF-8 only the order of the
  // supplementary planes against U+E000..U+FFFF differs from byte order.
  static bool utf16_less(const std::string& a, const std::string& b) {
    // Decodes UTF-8 into UTF-16 units. U+1F600 becomes D83D DE00 and so sorts before U+FF5E,
    // though its first byte F0 is greater than EF.
    auto units = [](const std::string& s) {
      std::u16string u;
      for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = c;
        std::size_t len = 1;
        if (c >= 0xF0) len = 4, cp = c & 0x07;
        else if (c >= 0xE0) len = 3, cp = c & 0x0F;
        else if (c >= 0xC0) len = 2, cp = c & 0x1F;
        // The size check keeps a sequence cut off at the end of the string from reading past it.
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
          cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += len;
        if (cp >= 0x10000) {
          cp -= 0x10000;
          u.push_back(char16_t(0xD800 + (cp >> 10)));
          u.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
          u.push_back(char16_t(cp));
        }
      }
      return u;
    };
    return units(a) < units(b);
  }

  [[nodiscard]] bool is_html(Handle h, std::string_view local) const {
    const Node& n = nodes_[h];
    return n.kind == Kind::Element && n.name.ns == Namespace::Html && n.local == local;
  }
  // Only presence counts, so an attribute with an empty value is found too. Attributes in a
  // namespace are ignored.
  [[nodiscard]] bool has_attribute(Handle h, std::string_view local) const {
    for (const StoredAttribute& a : nodes_[h].attributes)
      if (a.ns == Namespace::None && a.local == local) return true;
    return false;
  }

  // Preorder walk of the descendants of root; f returns false to stop.
  template <typename F>
  void for_each_descendant(Handle root, F&& f) const {
    Handle n = nodes_[root].first_child;
    while (n != none) {
      if (!f(n)) return;
      if (nodes_[n].first_child != none) {
        n = nodes_[n].first_child;
        continue;
      }
      while (n != none && n != root && nodes_[n].next == none) n = nodes_[n].parent;
      // The climb stops at the first ancestor with a next sibling. Reaching root means its subtree
      // is done; going on would walk into root's own siblings.
      if (n == none || n == root) return;
      n = nodes_[n].next;
    }
  }

  // Returns the copy's root unlinked, for the caller to place. Sources are read by handle on each
  // round because every copy may move the nodes.
  Handle deep_clone(Handle h) {
    // Copies the subtree with an explicit stack of (source, copy parent).
    std::vector<std::pair<Handle, Handle>> work{{h, none}};
    Handle root_copy = none;
    while (!work.empty()) {
      auto [src, parent] = work.back();
      work.pop_back();
      const Handle copy = new_node(nodes_[src].kind);
      {
        const Node& s = nodes_[src];
        Node& c = nodes_[copy];
        c.local = s.local;
        c.prefix = s.prefix;
        // The name is rebuilt rather than assigned, as a plain copy would leave its views pointing
        // at the source node's strings.
        c.name = QualifiedName{s.name.ns, s.name.atom, c.local, c.prefix};
        c.attributes = s.attributes;
        c.public_id = s.public_id;
        c.system_id = s.system_id;
      }
      if (parent == none) root_copy = copy;
      else link_before(parent, copy, none);
      std::vector<Handle> kids;
      for (Handle k = nodes_[src].first_child; k != none; k = nodes_[k].next) kids.push_back(k);
      // Pushed in reverse so that copies are made, and appended to their parent, in source order.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) work.push_back({*it, copy});
    }
    return root_copy;
  }

  void maybe_clone_option_into_selectedcontent(Handle option) {
    if (selectedcontents_ == 0) return;  // nothing could receive a clone
    // The option's nearest ancestor select (none across datalist, hr, option or a second optgroup).
    Handle select = none;
    bool seen_optgroup = false;
    // Starts at the parent, so the option itself does not trigger the option check. One optgroup
    // between option and select is allowed; a second ends the search.
    for (Handle a = nodes_[option].parent; a != none; a = nodes_[a].parent) {
      if (is_html(a, "datalist") || is_html(a, "hr") || is_html(a, "option")) return;
      if (is_html(a, "optgroup")) {
        if (seen_optgroup) return;
        seen_optgroup = true;
      }
      if (is_html(a, "select")) {
        select = a;
        break;
      }
    }
    if (select == none || has_attribute(select, "multiple")) return;
    // Its selectedness now, and the select's enabled selectedcontent.
    Handle first_option = none, last_selected = none, selectedcontent = none;
    // The walk never stops early, since a later option with "selected" overrides an earlier one.
    // For selectedcontent the first in tree order is kept.
    for_each_descendant(select, [&](Handle n) {
      if (is_html(n, "option")) {
        if (first_option == none) first_option = n;
        if (has_attribute(n, "selected")) last_selected = n;
      } else if (selectedcontent == none && is_html(n, "selectedcontent")) {
        selectedcontent = n;
      }
      return true;
    });
    // For options A, B (selected) and C: when A pops, B is not in the tree yet, so A is copied as
    // the first option. When B pops it replaces A's copy. When C pops, B is still the selected one
    // and nothing changes.
    const Handle selected = last_selected != none ? last_selected : first_option;
    if (selected != option || selectedcontent == none) return;
    // "Clone an option into a selectedcontent": its children are replaced by copies.
    while (nodes_[selectedcontent].first_child != none) detach(nodes_[selectedcontent].first_child);
    std::vector<Handle> kids;
    for (Handle k = nodes_[option].first_child; k != none; k = nodes_[k].next) kids.push_back(k);
    // Each copy is appended, keeping the option's order. The children detached above remain in
    // nodes_, so node_count() includes them.
    for (Handle k : kids) link_before(selectedcontent, deep_clone(k), none);
  }

  std::vector<Node> nodes_;
  std::size_t errors_ = 0;
  std::size_t selectedcontents_ = 0;
  QuirksMode quirks_ = QuirksMode::NoQuirks;
};

// Checked at compile time, so a method changed in a way the parser's sink concepts don't accept
// stops the build here, even if no program uses it.
static_assert(TreeSink<RecordingSink>);
static_assert(SinkHearsOptionPops<RecordingSink>);

}  // namespace html::testing
