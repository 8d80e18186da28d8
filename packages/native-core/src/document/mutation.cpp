// Link primitives and the hierarchy rules, and ensure_template_content.
// Every operation runs all its checks before its first change, so a failure
// leaves the tree as it was. Links are slot indices into a store that never
// removes a slot, so a link read here always names a live node; only the ids a
// caller passes are validated. Lookup indexes are never touched: a removed node
// keeps its entries and the lookups filter by scope.
#include <algorithm>
#include <vector>

#include "document/document_store.h"

namespace nc {

namespace {

bool accepts_children(NodeKind kind) {
  return kind == NodeKind::Document || kind == NodeKind::DocumentFragment || kind == NodeKind::Element;
}

// A valid node of a kind that may have children; InvalidNode or InvalidParent otherwise.
StoreResult<void> check_parent(const DocumentStore& store, NodeId parent) {
  NC_TRY_VOID(store.validate(parent));
  if (!accepts_children(store.kind(parent))) return std::unexpected(StoreError::invalid_parent(parent));
  return {};
}

bool has_parent(const DocumentStore& store, NodeId node, NodeId parent) {
  const std::uint32_t p = store.slot(node).parent;
  return p != no_slot && id_at(p) == parent;
}

// Ancestor rule: the node to link must be neither the parent nor one of its
// ancestors. A node without children can only be an ancestor of the parent by
// being the parent itself, so only a node with children costs the climb from
// the parent; appending fresh nodes stays O(1) however deep the parent is.
// A list of nodes climbs once, for the first entry that needs it, and then
// looks the others up among the sorted ancestors.
class AncestorRule {
 public:
  AncestorRule(const DocumentStore& store, NodeId parent) : store_(store), parent_(parent) {}

  [[nodiscard]] StoreResult<void> check(NodeId node) {
    if (node == parent_) return std::unexpected(StoreError::hierarchy_request());
    if (store_.slot(node).first_child == no_slot) return {};
    if (!climbed_) {
      for (std::uint32_t p = store_.slot(parent_).parent; p != no_slot; p = store_.slot(p).parent)
        ancestors_.push_back(p);
      std::sort(ancestors_.begin(), ancestors_.end());
      climbed_ = true;
    }
    if (std::binary_search(ancestors_.begin(), ancestors_.end(), node.index))
      return std::unexpected(StoreError::hierarchy_request());
    return {};
  }

  // One check without keeping the ancestors.
  [[nodiscard]] static StoreResult<void> check_one(const DocumentStore& store, NodeId parent, NodeId node) {
    if (node == parent) return std::unexpected(StoreError::hierarchy_request());
    if (store.slot(node).first_child == no_slot) return {};
    // A child or grandchild of the parent cannot be one of its ancestors either:
    // moving a node up next to its own parent (the table repair) stays O(1).
    const std::uint32_t up = store.slot(node).parent;
    if (up == parent.index || (up != no_slot && store.slot(up).parent == parent.index)) return {};
    for (std::uint32_t p = store.slot(parent).parent; p != no_slot; p = store.slot(p).parent)
      if (p == node.index) return std::unexpected(StoreError::hierarchy_request());
    return {};
  }

 private:
  const DocumentStore& store_;
  NodeId parent_;
  std::vector<std::uint32_t> ancestors_;
  bool climbed_ = false;
};

}  // namespace

StoreResult<bool> DocumentStore::detach_without_bump(NodeId node) {
  NC_TRY_VOID(validate(node));
  NodeSlot& n = slots_[node.index];
  if (n.parent == no_slot) return false;
  ++links_changed_;
  NodeSlot& p = slots_[n.parent];
  if (n.previous_sibling != no_slot) slots_[n.previous_sibling].next_sibling = n.next_sibling;
  else p.first_child = n.next_sibling;
  if (n.next_sibling != no_slot) slots_[n.next_sibling].previous_sibling = n.previous_sibling;
  else p.last_child = n.previous_sibling;
  n.parent = n.previous_sibling = n.next_sibling = no_slot;
  return true;
}

StoreResult<void> DocumentStore::detach(NodeId node) {
  NC_TRY_VOID(detach_without_bump(node));
  return {};
}

StoreResult<NodeId> DocumentStore::append_child(NodeId parent, NodeId child) {
  NC_TRY_VOID(check_parent(*this, parent));
  NC_TRY_VOID(validate(child));
  NC_TRY_VOID(AncestorRule::check_one(*this, parent, child));
  NC_TRY_VOID(detach(child));
  link_last(parent, child);
  return child;
}

StoreResult<NodeId> DocumentStore::insert_before(NodeId parent, NodeId child, std::optional<NodeId> reference) {
  NC_TRY_VOID(check_parent(*this, parent));
  NC_TRY_VOID(validate(child));
  NC_TRY_VOID(AncestorRule::check_one(*this, parent, child));
  if (!reference) {
    NC_TRY_VOID(detach(child));
    link_last(parent, child);
    return child;
  }
  const NodeId ref = *reference;
  if (ref == child) {
    if (has_parent(*this, child, parent)) return child;
    return std::unexpected(StoreError::hierarchy_request());
  }
  NC_TRY_VOID(validate(ref));
  if (!has_parent(*this, ref, parent)) return std::unexpected(StoreError::hierarchy_request());
  NC_TRY_VOID(detach(child));
  // Read the reference's links only now: detaching may have changed them.
  ++links_changed_;
  NodeSlot& c = slots_[child.index];
  NodeSlot& r = slots_[ref.index];
  c.parent = parent.index;
  c.previous_sibling = r.previous_sibling;
  c.next_sibling = ref.index;
  if (r.previous_sibling != no_slot) slots_[r.previous_sibling].next_sibling = child.index;
  else slots_[parent.index].first_child = child.index;
  r.previous_sibling = child.index;
  return child;
}

StoreResult<NodeId> DocumentStore::remove_child(NodeId parent, NodeId child) {
  NC_TRY_VOID(validate(child));
  if (!has_parent(*this, child, parent)) return std::unexpected(StoreError::hierarchy_request());
  NC_TRY_VOID(detach(child));
  return child;
}

StoreResult<NodeId> DocumentStore::replace_child(NodeId parent, NodeId new_child, NodeId old_child) {
  NC_TRY_VOID(validate(old_child));
  if (!has_parent(*this, old_child, parent)) return std::unexpected(StoreError::hierarchy_request());
  if (new_child == old_child) return old_child;
  // insert_before checks everything before it links; once it has, the old
  // child is still under the parent (the new one cannot contain it, or it would
  // contain the parent), so the removal cannot fail.
  NC_TRY_VOID(insert_before(parent, new_child, old_child));
  NC_TRY_VOID(remove_child(parent, old_child));
  return old_child;
}

StoreResult<void> DocumentStore::clear_children(NodeId node) {
  NC_TRY_VOID(check_parent(*this, node));
  // Same result as detaching each child in turn, without relinking the chain.
  ++links_changed_;
  NodeSlot& p = slots_[node.index];
  for (std::uint32_t c = p.first_child; c != no_slot;) {
    NodeSlot& s = slots_[c];
    c = s.next_sibling;
    s.parent = s.previous_sibling = s.next_sibling = no_slot;
  }
  p.first_child = p.last_child = no_slot;
  return {};
}

StoreResult<bool> DocumentStore::append_children(NodeId parent, std::span<const NodeId> nodes) {
  if (nodes.empty()) return false;
  NC_TRY_VOID(check_parent(*this, parent));
  AncestorRule rule(*this, parent);
  for (const NodeId n : nodes) {
    NC_TRY_VOID(validate(n));
    NC_TRY_VOID(rule.check(n));
  }
  // A repeated entry is moved again and ends at the place of its last occurrence.
  for (const NodeId n : nodes) {
    NC_TRY_VOID(detach(n));
    link_last(parent, n);
  }
  return true;
}

StoreResult<bool> DocumentStore::replace_children(NodeId parent, std::span<const NodeId> nodes) {
  NC_TRY_VOID(check_parent(*this, parent));
  if (!nodes.empty()) {
    AncestorRule rule(*this, parent);
    for (const NodeId n : nodes) {
      NC_TRY_VOID(validate(n));
      NC_TRY_VOID(rule.check(n));
    }
  }
  const bool had_children = slots_[parent.index].first_child != no_slot;
  NC_TRY_VOID(clear_children(parent));
  if (nodes.empty()) return had_children;
  // Checked above; detaching the parent's children changes none of its ancestors.
  for (const NodeId n : nodes) {
    NC_TRY_VOID(detach(n));
    link_last(parent, n);
  }
  return true;
}

StoreResult<bool> DocumentStore::insert_document_fragment(NodeId parent, NodeId fragment,
                                                          std::optional<NodeId> reference) {
  NC_TRY_VOID(check_parent(*this, parent));
  NC_TRY_VOID(validate(fragment));
  if (kind(fragment) != NodeKind::DocumentFragment) return std::unexpected(StoreError::invalid_parent(fragment));
  NC_TRY_VOID(AncestorRule::check_one(*this, parent, fragment));
  NodeSlot& g = slots_[fragment.index];
  if (g.first_child == no_slot) return false;
  std::uint32_t before = slots_[parent.index].last_child;
  if (reference) {
    NC_TRY_VOID(validate(*reference));
    if (!has_parent(*this, *reference, parent)) return std::unexpected(StoreError::hierarchy_request());
    before = slots_[reference->index].previous_sibling;
  }
  ++links_changed_;
  const std::uint32_t first = g.first_child, last = g.last_child;
  g.first_child = g.last_child = no_slot;
  // The chain moves as a whole: only parent links change inside it.
  for (std::uint32_t c = first; c != no_slot; c = slots_[c].next_sibling) slots_[c].parent = parent.index;
  const std::uint32_t after = reference ? reference->index : no_slot;
  NodeSlot& p = slots_[parent.index];
  slots_[first].previous_sibling = before;
  if (before != no_slot) slots_[before].next_sibling = first;
  else p.first_child = first;
  slots_[last].next_sibling = after;
  if (after != no_slot) slots_[after].previous_sibling = last;
  else p.last_child = last;
  return true;
}

void DocumentStore::ensure_template_content(NodeId node) {
  if (!is_element(node)) return;
  const std::uint32_t record = slots_[node.index].payload;
  if (names_.canonical(elements_[record].name) != template_name || template_contents_.contains(record)) return;
  const NodeId fragment = insert_node(NodeKind::DocumentFragment);
  template_contents_.emplace(record, fragment.index);
}

}  // namespace nc
