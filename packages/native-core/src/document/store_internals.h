// store_internals.h: the store's internal face, for the parser, the tree views, the
// invariant checker and the tests. The parser's tuning hooks (deferred indexes, sizing
// for the input, shared repeated texts, elements made from interned names, in-place text
// growth, the append that skips checks a parse never needs) and the raw tables sit here
// rather than on DocumentStore, so the store's public face is its operations.
// Everything here is inline and forwards: using it costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/document_store.h"

namespace nc {

class StoreInternals {
 public:
  explicit StoreInternals(DocumentStore& store) noexcept : store_(store) {}

  // --- the parser's tuning hooks ---------------------------------------------------
  // A document parse leaves the indexes to be built on first use, each on its own: from a
  // store that only the parser has changed, one pass in slot order yields exactly the lists
  // that indexing each element as it was made would have. Anything that reads an index
  // first builds that one, and so does a change the build could not read back later
  // (DocumentStore::id_upkeep, class_upkeep). Only for a store whose indexes are empty.
  void defer_indexes() { store_.defer_indexes(); }
  // Sizes the tables for a parse of `bytes` of input, and trims them after it.
  void reserve_for_input(std::size_t bytes) { store_.reserve_for_input(bytes); }
  void shrink_to_fit() { store_.shrink_to_fit(); }
  // While on, a text or attribute value equal to an earlier short one shares its bytes
  // (a parse turns it on for its own duration). Turning it off frees the table.
  void share_repeated_texts(bool on) { store_.share_repeated_texts(on); }
  // The number of a name's text, interned when new.
  [[nodiscard]] std::uint32_t intern_name(std::string_view name) { return store_.intern_name(name); }
  // An element from a name already lowercased and interned, its attribute names interned.
  NodeId create_element_with_named_attributes(std::uint32_t name, std::span<const NamedAttributeInit> attributes) {
    return store_.create_element_with_named_attributes(name, attributes);
  }
  // The same when the attribute names are known to be distinct (a start tag's, whose
  // repeats the tokenizer dropped): the entries go in in one pass, no earlier one sought.
  NodeId create_element_with_distinct_attributes(std::uint32_t name, std::span<const NamedAttributeInit> attributes) {
    return store_.create_element_with_distinct_attributes(name, attributes);
  }
  // Appends to the data of a valid Text or Comment node when that data is the newest
  // text of the store and its chunk has room; false (and no change) otherwise.
  [[nodiscard]] bool extend_character_data_in_place(NodeId node, std::string_view more) {
    return store_.extend_character_data_in_place(node, more);
  }
  // append_child for the case every check of it passes without a walk: a valid parent
  // that takes children and a valid, unlinked, childless child other than the parent.
  // Links it and returns true; false (and no change) in any other case.
  [[nodiscard]] bool append_unlinked_leaf(NodeId parent, NodeId child) {
    return store_.append_unlinked_leaf(parent, child);
  }

  // --- the raw tables, for the tree views (lib/views.h) -------------------------------
  // The slot and element tables up to their capacity; the records past slot_count() and
  // the element count are not nodes yet.
  [[nodiscard]] static std::span<const NodeSlot> slot_storage(const DocumentStore& store) {
    return store.slot_storage();
  }
  [[nodiscard]] static std::span<const ElementRecord> element_storage(const DocumentStore& store) {
    return store.element_storage();
  }

  // --- reads for the invariant checker and the tests ---------------------------------
  // The id index list of an exact id, empty when absent; valid until the store changes.
  [[nodiscard]] static std::span<const NodeId> indexed_elements_by_id(const DocumentStore& store, std::string_view id) {
    return store.indexed_elements_by_id(id);
  }
  // Bytes the text arena has taken from the allocator, replaced texts included.
  [[nodiscard]] static std::size_t text_arena_bytes(const DocumentStore& store) {
    return store.texts_.allocated_bytes();
  }

 private:
  DocumentStore& store_;
};

}  // namespace nc
