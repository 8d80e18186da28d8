// Text content, normalization of text runs, cloning, and the combined
// prepare-and-append operations. Every walk is a loop over links or an
// explicit stack: a chain a million elements deep is an ordinary input.
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/document_store.h"

namespace nc {

namespace {

bool accepts_children(NodeKind kind) {
  return kind == NodeKind::Document || kind == NodeKind::DocumentFragment || kind == NodeKind::Element;
}

}  // namespace

StoreResult<void> DocumentStore::set_text_content(NodeId node, std::string text) {
  NC_TRY_VOID(validate(node));
  const NodeKind k = kind(node);
  if (k == NodeKind::Text) {
    StringRef& data = character_data_[slots_[node.index].payload];
    const StringRef old = data;
    data = store_text(text);
    drop_text(old);
    return {};
  }
  if (!accepts_children(k)) return std::unexpected(StoreError::invalid_parent(node));
  NC_TRY_VOID(clear_children(node));
  if (text.empty()) return {};
  const NodeId child = create_text(text);
  NC_TRY_VOID(append_child(node, child));
  return {};
}

StoreResult<NodeId> DocumentStore::append_text_child(NodeId parent, std::string text) {
  NC_TRY_VOID(validate(parent));
  if (!accepts_children(kind(parent))) return std::unexpected(StoreError::invalid_parent(parent));
  const NodeId child = create_text(text);
  return append_child(parent, child);
}

StoreResult<void> DocumentStore::normalize_children(NodeId node, bool& changed) {
  NC_TRY_VOID(validate(node));
  // Preorder over the descendants of `node`, keeping the parent of the child
  // list being walked so that the walk can climb after detaching a text node.
  std::uint32_t parent = node.index;
  std::uint32_t current = slots_[node.index].first_child;
  std::string merged;
  while (true) {
    if (current == no_slot) {
      if (parent == node.index) return {};
      current = slots_[parent].next_sibling;
      parent = slots_[parent].parent;
      continue;
    }
    NC_TRY_VOID(validate(id_at(current)));
    const NodeSlot& s = slots_[current];
    if (s.kind != NodeKind::Text) {
      if (s.first_child != no_slot) {
        parent = current;
        current = s.first_child;
      } else {
        current = s.next_sibling;
      }
      continue;
    }
    // A run of adjacent text nodes: the first keeps the joined data, the rest leave.
    const NodeId first = id_at(current);
    bool grew = false;
    std::uint32_t next = s.next_sibling;
    while (next != no_slot) {
      NC_TRY_VOID(validate(id_at(next)));
      if (slots_[next].kind != NodeKind::Text) break;
      const std::string_view data = text_at(id_at(next));
      if (!data.empty()) {
        if (!grew) merged = text_at(first);
        merged += data;
        grew = true;
      }
      const std::uint32_t after = slots_[next].next_sibling;
      NC_TRY_VOID(detach(id_at(next)));
      changed = true;
      next = after;
    }
    if (grew) {
      StringRef& data = character_data_[slots_[first.index].payload];
      const StringRef old = data;
      data = store_text(merged);
      drop_text(old);
      changed = true;
    } else if (text_at(first).empty()) {
      NC_TRY_VOID(detach(first));
      changed = true;
    }
    current = next;
  }
}

StoreResult<NodeId> DocumentStore::clone_node(NodeId node, bool deep) {
  NC_TRY_VOID(validate(node));

  // cloneable_kind plus the new slot: the kind and payload of `source` copied
  // into a new unlinked node, entered into the indexes when it is an element,
  // with a fresh empty content fragment when the source had one. Returns the
  // copy and the source's content fragment.
  auto copy = [this](std::uint32_t source) -> std::pair<NodeId, std::optional<NodeId>> {
    const NodeSlot& s = slots_[source];
    switch (s.kind) {
      case NodeKind::Document:
      case NodeKind::DocumentFragment: return {insert_node(s.kind), std::nullopt};
      case NodeKind::Doctype: return {insert_node(DoctypeData(doctypes_[s.payload])), std::nullopt};
      case NodeKind::Text:
      case NodeKind::Comment: {
        // Texts never change in place, so the copy shares its source's.
        const NodeId text = insert_node(s.kind, std::string_view());
        character_data_.back() = character_data_[slots_[source].payload];
        return {text, std::nullopt};
      }
      case NodeKind::Element: break;
    }
    // The copy gets its own attribute list (with shared value texts) at the end of the table.
    const ElementRecord source_record = elements_[s.payload];
    ElementRecord record;
    record.name = source_record.name;
    record.first_attribute = static_cast<std::uint32_t>(attributes_.size());
    for (std::uint32_t i = 0; i < source_record.attribute_count; ++i)
      append_attribute(record, attributes_[source_record.first_attribute + i]);
    const std::optional<NodeId> source_content = view_of(elements_[s.payload]).template_content;
    const NodeId clone = insert_element(record);
    index_node(clone);
    // index_node reads the exact names `id` and `class`; other spellings were
    // indexed by set_attribute on the source, and the clone keeps them the same
    // way, so that removing one of them later cannot take the other's entry.
    // A waiting index is built first: the build enters the clone by its exact names.
    for (const Attribute& a : element_at(clone.index).attributes) {
      if (a.name != "id" && equals_ascii_lowercase(a.name, "id")) {
        ensure_index(Index::Id);
        push_index_entry(id_index_, a.value, clone);
      } else if (a.name != "class" && equals_ascii_lowercase(a.name, "class")) {
        ensure_index(Index::Class);
        push_class_index_entries(class_index_, a.value, clone);
      }
    }
    if (source_content) {
      const std::uint32_t record_index = slots_[clone.index].payload;
      template_contents_.emplace(record_index, insert_node(NodeKind::DocumentFragment).index);
    }
    return {clone, source_content};
  };

  const auto [root, root_content] = copy(node.index);
  if (!deep) return root;

  // Deep clone with an explicit stack of (source, parent of its copy). Pushing a
  // node's children before its template content's children makes the content
  // come out first, so slots are handed out in the same order as a recursive
  // clone: the node, its content fragment, the content, then the children.
  //
  // A template can be moved into its own content (at any depth); copying that
  // content would then never end. A content fragment already being copied
  // further up is therefore not entered again: that template copy keeps an
  // empty content, as the serializer writes it.
  struct Pending {
    std::uint32_t source;
    std::uint32_t target;  // no_slot: the content fragment `source` is done
  };
  std::vector<Pending> stack;
  std::unordered_set<std::uint32_t> contents_in_progress;
  auto push_children = [&](std::uint32_t source, std::uint32_t target) {
    for (std::uint32_t c = slots_[source].last_child; c != no_slot; c = slots_[c].previous_sibling)
      stack.push_back({c, target});
  };
  auto push_all = [&](std::uint32_t source, NodeId copy_id, std::optional<NodeId> source_content) {
    push_children(source, copy_id.index);
    if (source_content && contents_in_progress.insert(source_content->index).second) {
      stack.push_back({source_content->index, no_slot});
      push_children(source_content->index, element_at(copy_id.index).template_content->index);
    }
  };
  push_all(node.index, root, root_content);
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (p.target == no_slot) {
      contents_in_progress.erase(p.source);
      continue;
    }
    NC_TRY_VOID(validate(id_at(p.source)));
    const auto [clone, content] = copy(p.source);
    // The copy is fresh and its parent accepts children (it copies one that
    // has children), so no hierarchy check of append_child can fail here.
    link_last(id_at(p.target), clone);
    push_all(p.source, clone, content);
  }
  return root;
}

StoreResult<void> DocumentStore::clone_children_into(NodeId target, NodeId source) {
  NC_TRY_VOID(validate(source));
  const std::uint32_t last = slots_[source.index].last_child;
  if (last == no_slot) return {};
  // Checked before the first clone is made, so a bad target leaves no stray copies.
  NC_TRY_VOID(validate(target));
  if (!accepts_children(kind(target))) return std::unexpected(StoreError::invalid_parent(target));
  // Stop at the source's last child as it was: when target is source, the
  // copies appended behind it must not be cloned again.
  for (std::uint32_t c = slots_[source.index].first_child;;) {
    const std::uint32_t next = slots_[c].next_sibling;
    const NodeId clone = NC_TRY(clone_node(id_at(c), true));
    NC_TRY_VOID(append_child(target, clone));
    if (c == last) break;
    c = next;
  }
  return {};
}

namespace {

// The checks both combined operations make before they change anything.
StoreResult<void> check_element_init(const DocumentStore& store, NodeId parent, NodeId child) {
  NC_TRY_VOID(store.validate(parent));
  if (!accepts_children(store.kind(parent))) return std::unexpected(StoreError::invalid_parent(parent));
  if (!store.is_element(child)) return std::unexpected(StoreError::invalid_node(child));
  return {};
}

}  // namespace

StoreResult<NodeId> DocumentStore::append_child_with_text_init(NodeId parent, NodeId child,
                                                               std::optional<std::string> text) {
  NC_TRY_VOID(check_element_init(*this, parent, child));
  if (text) {
    if (slots_[child.index].first_child != no_slot) NC_TRY_VOID(clear_children(child));
    if (!text->empty()) NC_TRY_VOID(append_child(child, create_text(std::move(*text))));
  }
  return append_child(parent, child);
}

StoreResult<NodeId> DocumentStore::append_child_with_element_init(
    NodeId parent, NodeId child, std::vector<std::pair<std::string, std::string>> attributes,
    std::optional<std::string> text) {
  NC_TRY_VOID(check_element_init(*this, parent, child));
  for (auto& [name, value] : attributes) NC_TRY_VOID(set_attribute(child, std::move(name), std::move(value)));
  if (text) NC_TRY_VOID(set_text_content(child, std::move(*text)));
  return append_child(parent, child);
}

StoreResult<NodeId> DocumentStore::append_child_with_element_init(NodeId parent, NodeId child, std::string name,
                                                                  std::string value, std::optional<std::string> text) {
  NC_TRY_VOID(check_element_init(*this, parent, child));
  NC_TRY_VOID(set_attribute(child, name, value));
  if (text) NC_TRY_VOID(set_text_content(child, std::move(*text)));
  return append_child(parent, child);
}

}  // namespace nc
