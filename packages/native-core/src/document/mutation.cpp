// Link primitives and the hierarchy rules; text content, normalization and cloning.
#include "document/document_store.h"

namespace nc {

void DocumentStore::link_last(NodeId parent, NodeId child) {
  NodeSlot& p = slot_mut(parent);
  NodeSlot& c = slot_mut(child);
  c.parent = parent.index;
  c.previous_sibling = p.last_child;
  c.next_sibling = no_slot;
  if (p.last_child != no_slot)
    slots_[p.last_child].next_sibling = child.index;
  else
    p.first_child = child.index;
  p.last_child = child.index;
}

void DocumentStore::ensure_template_content(NodeId node) {
  if (!is_element(node)) return;
  if (element_mut(node).name != "template" || element_mut(node).template_content) return;
  const NodeId fragment = insert_node(NodeKind::DocumentFragment);
  element_mut(node).template_content = fragment;
}

}  // namespace nc
