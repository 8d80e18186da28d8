// Qualified names: namespaces, prefixes and local names beside the lowercased texts,
// and the attribute operations of a DOM that go by namespace and local name.
#include "document/document_store.h"

namespace nc {
// Gives equal names one id, so ids can be compared instead of strings. A plain name uses the id of
// its text; any other name gets an alias id with its namespace, prefix and original local name
// kept in qualified_. For example, an HTML element "DIV" without prefix is not plain: its text
// becomes "div", while its local name stays "DIV" under an id different from that of "div".
std::uint32_t DocumentStore::intern_qualified_name(NameRole role, std::uint32_t namespace_id, std::string_view prefix,
                                                   std::string_view local) {
  const bool element = role == NameRole::Element;
  // A plain id has no entry in qualified_, so the fallbacks in name_info and attribute_name_info
  // must supply exactly the namespace tested here. Uppercase letters do not stop an attribute from
  // being plain, since its text is stored as given.
  const bool plain =
      prefix.empty() && (element ? namespace_id == ns::html && !has_ascii_upper(local) : namespace_id == ns::none);
  if (plain) return names_.intern(local);
  // Without this lookup, each call for the same qualified name would add another alias.
  if (const auto found = qualified_.find(role, namespace_id, prefix, local)) return *found;
  // Element texts are lowercased, as createElement stores them; attribute texts are kept.
  const std::uint32_t text =
      element && has_ascii_upper(local) ? names_.intern(ascii_lowercase(local)) : names_.intern(local);
  const std::uint32_t id = names_.add_alias(text);
  qualified_.add(id, role, namespace_id, prefix, local, names_.text(text));
  return id;
}

std::optional<NameInfo> DocumentStore::name_info(std::uint32_t name_id) const {
  if (name_id >= names_.size()) return std::nullopt;
  if (const NameInfo* info = qualified_.info(name_id)) return *info;
  const std::string_view text = names_.text(name_id);
  return NameInfo{text, ns::html, qualified_.namespace_uri(ns::html), {}, text, text};
}

// A plain element and a plain attribute with the same text share one id, so the id alone cannot
// tell the role. Here the fallback is no namespace, where name_info answers HTML. There is no
// range check: name_id must already be interned.
NameInfo DocumentStore::attribute_name_info(std::uint32_t name_id) const {
  if (const NameInfo* info = qualified_.info(name_id)) return *info;
  const std::string_view text = names_.text(name_id);
  return NameInfo{text, ns::none, {}, {}, text, text};
}

StoreResult<std::uint32_t> DocumentStore::element_name_id(NodeId node) const {
  if (!is_element(node)) return std::unexpected(StoreError::invalid_node(node));
  return elements_[slots_[node.index].payload].name;
}

NodeId DocumentStore::create_element_ns(std::string_view namespace_uri, std::string_view prefix,
                                        std::string_view local) {
  const std::uint32_t namespace_id = qualified_.intern_namespace(namespace_uri);
  return create_element_with_named_attributes(intern_qualified_name(NameRole::Element, namespace_id, prefix, local),
                                              {});
}

StoreResult<std::span<const AttributeRecord>> DocumentStore::attribute_records(NodeId node) const {
  if (!is_element(node)) return std::unexpected(StoreError::invalid_node(node));
  return attribute_records(elements_[slots_[node.index].payload]);
}

// The result counts from the element's first_attribute, not from the start of attributes_.
// Prefixes are not compared, and local names must match in case.
std::optional<std::uint32_t> DocumentStore::attribute_position_ns(const ElementRecord& e,
                                                                  std::string_view namespace_uri,
                                                                  std::string_view local) const {
  // Only looks the namespace up, so a query adds nothing to the table.
  const std::optional<std::uint32_t> namespace_id = qualified_.find_namespace(namespace_uri);
  if (!namespace_id) return std::nullopt;
  for (std::uint32_t i = 0; i < e.attribute_count; ++i) {
    const NameInfo name = attribute_name_info(attributes_[e.first_attribute + i].name);
    if (name.namespace_id == *namespace_id && name.local == local) return i;
  }
  return std::nullopt;
}

StoreResult<void> DocumentStore::set_attribute_ns(NodeId node, std::string_view namespace_uri, std::string_view prefix,
                                                  std::string_view local, std::string_view value) {
  if (!is_element(node)) return std::unexpected(StoreError::invalid_node(node));
  if (const auto at = attribute_position_ns(elements_[slots_[node.index].payload], namespace_uri, local)) {
    // The existing name id is reused, so an update keeps the attribute's old prefix and ignores
    // the one passed in.
    const std::uint32_t name_id = attributes_[elements_[slots_[node.index].payload].first_attribute + *at].name;
    return write_attribute(node, at, name_id, local, value);
  }
  const std::uint32_t namespace_id = qualified_.intern_namespace(namespace_uri);
  const std::uint32_t name_id = intern_qualified_name(NameRole::Attribute, namespace_id, prefix, local);
  return write_attribute(node, std::nullopt, name_id, local, value);
}

// A missing attribute yields false, not an error; only a node that is not an element fails.
StoreResult<bool> DocumentStore::remove_attribute_ns(NodeId node, std::string_view namespace_uri,
                                                     std::string_view local) {
  if (!is_element(node)) return std::unexpected(StoreError::invalid_node(node));
  const auto at = attribute_position_ns(elements_[slots_[node.index].payload], namespace_uri, local);
  if (!at) return false;
  erase_attribute(node, *at, local);
  return true;
}

}  // namespace nc
