// Form controls, label targets, options, custom-element and window named-property
// candidates: read-only walks over element names and attributes.
#include <algorithm>
#include <array>
#include <unordered_set>

#include "document/document_store.h"

namespace nc {

bool is_form_associated_element(std::string_view name) {
  static constexpr std::array<std::string_view, 7> names = {"button", "fieldset", "input",   "object",
                                                            "output", "select",   "textarea"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_labelable_element(const ElementData& e) {
  static constexpr std::array<std::string_view, 7> names = {"button",   "input",  "meter",   "output",
                                                            "progress", "select", "textarea"};
  if (std::find(names.begin(), names.end(), e.name) == names.end()) return false;
  if (e.name != "input") return true;
  const std::optional<std::string_view> type = e.attributes.get("type");
  return !(type && equals_ascii_lowercase(*type, "hidden"));
}

namespace {

bool is_labelable_node(const DocumentStore& store, std::uint32_t index) {
  return store.slot(index).kind == NodeKind::Element && is_labelable_element(store.element_at(index));
}

// A non-empty value of the attribute, or none.
std::optional<std::string_view> non_empty(const ElementData& e, std::string_view name) {
  const std::optional<std::string_view> value = e.attributes.get(name);
  if (value && !value->empty()) return value;
  return std::nullopt;
}

std::optional<NodeId> first_labelable_below(const DocumentStore& store, NodeId node) {
  std::optional<NodeId> found;
  store.walk_descendants(node.index, [&](std::uint32_t i) {
    if (!is_labelable_node(store, i)) return false;
    found = id_at(i);
    return true;
  });
  return found;
}

bool subtree_has_labelable(const DocumentStore& store, std::uint32_t root) {
  if (is_labelable_node(store, root)) return true;
  bool found = false;
  store.walk_descendants(root, [&](std::uint32_t i) { return found = is_labelable_node(store, i); });
  return found;
}

// The labels without a usable `for` whose first labelable descendant is
// `control`: its ancestors up to the first labelable node that precedes it in
// the preorder of their subtrees. One climb with a look into the earlier
// siblings' subtrees, rather than a search below every label in the document.
std::unordered_set<std::uint32_t> wrapping_labels(const DocumentStore& store, NodeId control) {
  std::unordered_set<std::uint32_t> labels;
  std::uint32_t x = control.index;
  for (std::uint32_t a = store.slot(x).parent; a != no_slot; x = a, a = store.slot(a).parent) {
    for (std::uint32_t s = store.slot(x).previous_sibling; s != no_slot; s = store.slot(s).previous_sibling)
      if (subtree_has_labelable(store, s)) return labels;
    if (store.slot(a).kind != NodeKind::Element) continue;
    const ElementData& e = store.element_at(a);
    if (e.name == "label" && !non_empty(e, "for")) labels.insert(a);
    if (is_labelable_element(e)) return labels;
  }
  return labels;
}

StoreResult<ElementData> element_named(const DocumentStore& store, NodeId node, std::string_view name) {
  const std::optional<ElementData> e = store.element_data(node);
  if (!e || e->name != name) return std::unexpected(StoreError::invalid_node(node));
  return *e;
}

// The node and its descendants that are elements passing `test`, in document order.
template <typename Test>
StoreResult<std::vector<NodeId>> inclusive_elements_matching(const DocumentStore& store, NodeId root, Test&& test) {
  NC_TRY_VOID(store.validate(root));
  std::vector<NodeId> found;
  if (const std::optional<ElementData> e = store.element_data(root); e && test(root, *e)) found.push_back(root);
  NC_TRY_VOID(store.collect_descendant_elements_matching(root, found, test));
  return found;
}

}  // namespace

StoreResult<std::vector<NodeId>> DocumentStore::form_control_ids(NodeId form) const {
  const ElementData f = NC_TRY(element_named(*this, form, "form"));
  std::vector<NodeId> controls;
  NC_TRY_VOID(collect_descendant_elements_matching(form, controls, [](NodeId, const ElementData& e) {
    return is_form_associated_element(e.name) && !non_empty(e, "form");
  }));
  const std::optional<std::string_view> id = non_empty(f, "id");
  if (!id) return controls;
  // Controls elsewhere that name the form. They carry a non-empty `form`, so none
  // of them is already among the form's own controls.
  NC_TRY_VOID(collect_descendant_elements_matching(document_, controls, [&](NodeId, const ElementData& e) {
    const std::optional<std::string_view> owner = e.attributes.get("form");
    return owner && *owner == *id && is_form_associated_element(e.name);
  }));
  return controls;
}

StoreResult<std::optional<NodeId>> DocumentStore::label_control_id(NodeId label) const {
  const ElementData l = NC_TRY(element_named(*this, label, "label"));
  if (const std::optional<std::string_view> target = non_empty(l, "for")) return element_by_id(document_, *target);
  return first_labelable_below(*this, label);
}

StoreResult<std::optional<NodeId>> DocumentStore::first_labelable_descendant(NodeId node) const {
  NC_TRY_VOID(validate(node));
  return first_labelable_below(*this, node);
}

StoreResult<std::vector<NodeId>> DocumentStore::label_ids_for_control(NodeId control) const {
  const std::optional<ElementData> c = element_data(control);
  if (!c || !is_labelable_element(*c)) return std::unexpected(StoreError::invalid_node(control));
  // A label with `for` names the control only when the control's id is that value
  // and the id lookup from the document finds the control: one lookup serves all.
  const std::optional<std::string_view> id = non_empty(*c, "id");
  bool found_by_id = false;
  if (id) found_by_id = NC_TRY(element_by_id(document_, *id)) == std::optional<NodeId>(control);
  const std::unordered_set<std::uint32_t> wrapping = wrapping_labels(*this, control);
  std::vector<NodeId> labels;
  NC_TRY_VOID(collect_descendant_elements_matching(document_, labels, [&](NodeId n, const ElementData& e) {
    if (e.name != "label") return false;
    if (const std::optional<std::string_view> target = non_empty(e, "for")) return found_by_id && *target == *id;
    return wrapping.contains(n.index);
  }));
  return labels;
}

StoreResult<std::vector<NodeId>> DocumentStore::option_element_ids(NodeId node) const {
  std::vector<NodeId> options;
  NC_TRY_VOID(collect_descendant_elements_matching(node, options,
                                                   [](NodeId, const ElementData& e) { return e.name == "option"; }));
  return options;
}

StoreResult<std::vector<NodeId>> DocumentStore::custom_element_candidates(NodeId node) const {
  return inclusive_elements_matching(
      *this, node, [](NodeId, const ElementData& e) { return e.name.find('-') != std::string_view::npos; });
}

StoreResult<std::vector<NodeId>> DocumentStore::window_named_property_candidates(NodeId node) const {
  return inclusive_elements_matching(
      *this, node, [](NodeId, const ElementData& e) { return e.name == "form" || non_empty(e, "id").has_value(); });
}

}  // namespace nc
