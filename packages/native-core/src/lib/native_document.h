// native_document.h: the native object behind each JavaScript NativeDocument:
// its store and its selector cache, owned outright and destroyed together.
#pragma once

#include <cstddef>

#include "document/document_store.h"
#include "query/selector_cache.h"

namespace nc {

struct NativeDocument {
  explicit NativeDocument(DocumentStore s) : store(std::move(s)) {}
  DocumentStore store;
  SelectorCache selector_cache;
  // Bytes last reported to the JavaScript engine as external memory.
  std::size_t reported_bytes = 0;
};

}  // namespace nc
