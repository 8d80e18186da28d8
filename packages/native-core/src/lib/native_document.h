// native_document.h: the native object behind each JavaScript NativeDocument:
// its store and its selector cache, owned outright and destroyed together.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/document_store.h"
#include "lib/views.h"
#include "query/selector_cache.h"

namespace nc {

struct NativeDocument;

// The documents of one environment, so that a collected document's store can be given
// back at the next document's creation: finalizers wait for the event loop, and a
// loop that parses without yielding would otherwise hold every store it ever made.
struct DocumentTracker {
  std::vector<NativeDocument*> documents;  // nullptr: finalized since the last sweep
  std::size_t survivors = 0;               // documents kept by the last sweep
  std::size_t grown_bytes = 0;             // store growth reported since the last sweep
  // A weak reference to an object of no use: empty once a collection has run, which is
  // when a sweep can give stores back (see track in module.cpp).
  napi_ref collection_probe = nullptr;
  // Changes of the documents' sizes not yet passed on to the engine: they are passed on
  // in steps, summed over all documents, so that many small ones still add up.
  std::int64_t unreported_bytes = 0;
};

struct NativeDocument {
  explicit NativeDocument(DocumentStore s) : store(std::move(s)) {}
  DocumentStore store;
  SelectorCache selector_cache;
  // Bytes last reported to the JavaScript engine as external memory.
  std::size_t reported_bytes = 0;
  // The store as it stood at the last report: unchanged, there is nothing to report.
  DocumentStore::MemorySignature reported_signature;
  // The wrapper, weakly: empty once a collection took it.
  napi_ref self = nullptr;
  std::shared_ptr<DocumentTracker> tracker;
  std::size_t tracked_at = 0;  // position in tracker->documents
  // The encoding the document's bytes were decoded from (its `characterSet`); text given
  // as a string and documents made empty count as UTF-8.
  std::string character_set = "UTF-8";
  // Parsed on a pool thread (parseHtmlDocumentAsync): freed off the JavaScript thread.
  bool built_off_thread = false;
  napi::TreeViews views;  // the buffers over the store's records handed out, if any
};

}  // namespace nc
