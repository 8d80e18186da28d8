// invariants.h: a checker of the store's structural invariants, for tests,
// fuzzers and debug builds. Not used on any production path.
#pragma once

#include <optional>
#include <string>

#include "document/document_store.h"

namespace nc {

// Describes the first broken invariant, or none when the store is consistent:
// child chains doubly linked and agreeing with parent links, no cycles, every
// index entry naming an element that carries its key, every element in the tag
// index under its name and every exact `id` / `class` attribute indexed.
std::optional<std::string> check_store_invariants(const DocumentStore& store);

}  // namespace nc
