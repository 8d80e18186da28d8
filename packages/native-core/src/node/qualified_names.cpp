/*
 * Gives each non-plain element or attribute name its own entry and finds it again by role,
 * namespace, prefix and local name. The caller chooses the number: add() builds the entry's
 * strings, points info's views at them, and files the number both by index for info() and by byte
 * key for find(). Both sides build that key with make_key(), so they agree on its layout.
 * Namespace URIs become small numbers first, and add() turns the number back into its URI, so the
 * URI has to be interned before the name is added.
 */
#include "node/qualified_names.h"

#include "node/result.h"

namespace nc {
namespace {

// The position is the namespace number, so the order must follow the ns constants; the assertion
// below compares only the count.
constexpr std::string_view fixed_namespaces[] = {
    "",
    "http://www.w3.org/1999/xhtml",
    "http://www.w3.org/2000/svg",
    "http://www.w3.org/1998/Math/MathML",
    "http://www.w3.org/1999/xlink",
    "http://www.w3.org/XML/1998/namespace",
    "http://www.w3.org/2000/xmlns/",
};
static_assert(std::size(fixed_namespaces) == ns::first_other);

// The serialized name of "serializing HTML fragments": elements of the HTML, SVG and
// MathML namespaces by local name, others by qualified name; attributes of the XML,
// XMLNS and XLink namespaces with the prefix the standard fixes, others by qualified name.
std::string serialized_name(NameRole role, std::uint32_t namespace_id, std::string_view prefix,
                            std::string_view local) {
  std::string out;
  const auto qualified = [&] {
    if (!prefix.empty()) {
      out.append(prefix);
      out.push_back(':');
    }
    out.append(local);
  };
  if (role == NameRole::Element) {
    if (namespace_id == ns::html || namespace_id == ns::svg || namespace_id == ns::mathml) out.append(local);
    else qualified();
    return out;
  }
  switch (namespace_id) {
    case ns::none: out.append(local); break;
    case ns::xml: out.append("xml:").append(local); break;
    case ns::xmlns:
      // A default declaration stays "xmlns", while local name "link" gives "xmlns:link".
      if (local != "xmlns") out.append("xmlns:");
      out.append(local);
      break;
    case ns::xlink: out.append("xlink:").append(local); break;
    default: qualified();
  }
  return out;
}

}  // namespace

void QualifiedNames::make_key(NameRole role, std::uint32_t namespace_id, std::string_view prefix,
                              std::string_view local) const {
  key_.clear();
  key_.push_back(static_cast<char>(role));
  key_.append(reinterpret_cast<const char*>(&namespace_id), sizeof namespace_id);
  // The prefix's length makes the key unambiguous whatever bytes the names hold.
  const auto prefix_size = static_cast<std::uint32_t>(prefix.size());
  // Without the length, prefix "a" with local "bc" and prefix "ab" with local "c" would both end
  // in "abc".
  key_.append(reinterpret_cast<const char*>(&prefix_size), sizeof prefix_size);
  key_.append(prefix);
  key_.append(local);
}

void QualifiedNames::add(std::uint32_t id, NameRole role, std::uint32_t namespace_id, std::string_view prefix,
                         std::string_view local, std::string_view lowercased) {
  Entry& e = *entries_.emplace_back(std::make_unique<Entry>());
  e.prefix = prefix;
  e.local = local;
  e.serialized = serialized_name(role, namespace_id, prefix, local);
  // The views must be taken from the entry's own strings, after these are filled, since the
  // arguments may not outlive the call.
  e.info = NameInfo{lowercased, namespace_id, namespace_uri(namespace_id), e.prefix, e.local, e.serialized};
  if (entry_of_.size() <= id) entry_of_.resize(std::size_t{id} + 1, 0);
  // The entry is already appended, so the size is its index plus one, and 0 stays free for plain
  // names.
  entry_of_[id] = static_cast<std::uint32_t>(entries_.size());
  make_key(role, namespace_id, prefix, local);
  ids_.emplace(key_, id);
}

std::optional<std::uint32_t> QualifiedNames::find_namespace(std::string_view uri) const {
  for (std::uint32_t i = 0; i < ns::first_other; ++i)
    if (fixed_namespaces[i] == uri) return i;
  // Skips building a std::string key while no other URI has been interned.
  if (namespace_ids_.empty()) return std::nullopt;
  const auto it = namespace_ids_.find(std::string(uri));
  if (it == namespace_ids_.end()) return std::nullopt;
  return it->second;
}

std::uint32_t QualifiedNames::intern_namespace(std::string_view uri) {
  if (const auto found = find_namespace(uri)) return *found;
  NC_CHECK(namespaces_.size() < 0xFFFF0000u, "namespace table is full");
  namespaces_.push_back(std::make_unique<std::string>(uri));
  // The URI is already appended: the first one makes the size 1 and gets 7 + 1 - 1 = 7.
  const auto id = static_cast<std::uint32_t>(ns::first_other + namespaces_.size() - 1);
  namespace_ids_.emplace(*namespaces_.back(), id);
  return id;
}

std::string_view QualifiedNames::namespace_uri(std::uint32_t id) const {
  // An id past the fixed ones must have come from intern_namespace(), as the index is not checked.
  if (id < ns::first_other) return fixed_namespaces[id];
  return *namespaces_[id - ns::first_other];
}

std::size_t QualifiedNames::memory_estimate() const {
  std::size_t bytes = entry_of_.capacity() * sizeof(std::uint32_t) + entries_.size() * (sizeof(Entry) + 64);
  // Counted twice because the map key is a second copy of the URI.
  for (const auto& uri : namespaces_) bytes += 2 * (sizeof(std::string) + uri->capacity()) + 16;
  return bytes;
}

}  // namespace nc
