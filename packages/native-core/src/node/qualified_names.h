// qualified_names.h: what a store keeps of names beyond their text, for a DOM: the
// namespace, prefix and local name (in its own case) of every element and attribute
// name that is not a plain one.
// A plain name is an HTML element's name in lower case with no prefix, or an attribute
// name with no namespace and no prefix: its number is that of its text, as it always
// was. Every other qualified name gets a number of its own (an alias of its text's
// number, see NameTable), so an element record's name number tells the qualified name
// and an attribute record keeps its namespace without a field more. The table holds
// the few such names a document has; texts it hands out stay valid while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nc {

// Namespace numbers: the fixed ones, then any other URI in order of first use.
namespace ns {
constexpr std::uint32_t none = 0;
constexpr std::uint32_t html = 1;
constexpr std::uint32_t svg = 2;
constexpr std::uint32_t mathml = 3;
constexpr std::uint32_t xlink = 4;
constexpr std::uint32_t xml = 5;
constexpr std::uint32_t xmlns = 6;
constexpr std::uint32_t first_other = 7;
}  // namespace ns

enum class NameRole : std::uint8_t { Element, Attribute };

// A name as the DOM sees it. Empty namespace_uri and prefix mean none.
struct NameInfo {
  std::string_view lowercased;  // the stored text: what the node-number methods report
  std::uint32_t namespace_id = ns::none;
  std::string_view namespace_uri;
  std::string_view prefix;
  std::string_view local;
  std::string_view serialized;  // as the HTML serialization writes it
};

class QualifiedNames {
 public:
  // The number given to (role, namespace, prefix, local), if any.
  [[nodiscard]] std::optional<std::uint32_t> find(NameRole role, std::uint32_t namespace_id, std::string_view prefix,
                                                  std::string_view local) const {
    if (ids_.empty()) return std::nullopt;
    make_key(role, namespace_id, prefix, local);
    const auto it = ids_.find(key_);
    if (it == ids_.end()) return std::nullopt;
    return it->second;
  }
  // Records number `id` (a fresh alias of the text `lowercased`, which outlives the
  // table) as that qualified name.
  void add(std::uint32_t id, NameRole role, std::uint32_t namespace_id, std::string_view prefix, std::string_view local,
           std::string_view lowercased);
  // The entry of an alias number; nullptr for a plain name.
  [[nodiscard]] const NameInfo* info(std::uint32_t id) const {
    if (id >= entry_of_.size() || entry_of_[id] == 0) return nullptr;
    return &entries_[entry_of_[id] - 1]->info;
  }
  // The number of a namespace URI (empty: none), numbered on first use.
  [[nodiscard]] std::uint32_t intern_namespace(std::string_view uri);
  [[nodiscard]] std::optional<std::uint32_t> find_namespace(std::string_view uri) const;
  [[nodiscard]] std::string_view namespace_uri(std::uint32_t id) const;
  [[nodiscard]] std::size_t memory_estimate() const;

 private:
  struct Entry {
    NameInfo info;  // views into the strings below
    std::string prefix, local, serialized;
  };
  void make_key(NameRole role, std::uint32_t namespace_id, std::string_view prefix, std::string_view local) const;

  // Entries and URIs are owned one by one so that they never move (views stay valid); a
  // deque would too, but allocates when made and when moved, as a store is several times
  // per parse.
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::uint32_t> entry_of_;                   // by name number: entry + 1, 0 for plain names
  std::unordered_map<std::string, std::uint32_t> ids_;    // key (see make_key) -> number
  std::vector<std::unique_ptr<std::string>> namespaces_;  // URIs from ns::first_other on
  std::unordered_map<std::string, std::uint32_t> namespace_ids_;
  mutable std::string key_;
};

}  // namespace nc
