// views.h: a document's node and element records seen from JavaScript as typed arrays
// over the store's own memory, so walks read links, kinds and name ids without a call.
//
// A document hands out one set of buffers at a time: its slot table, its element table
// and a header word holding the slot count. The tables move or change size only inside
// a call; before that call returns to JavaScript, sync_views detaches all three, so a
// view never reads memory the store gave back. A detached header reads `undefined`:
// that is how JavaScript learns to ask for fresh buffers. The same detach runs before a
// store is freed (a collected wrapper's sweep, the finalizer).
//
// Every path that changes a store and returns to JavaScript calls sync_views (the
// invoker does, through report_external_memory).
#pragma once

#include <node_api.h>

#include <cstddef>
#include <cstdint>

namespace nc {
struct NativeDocument;
}

namespace nc::napi {

struct TreeViews {
  // Weak references to the buffers handed out; nullptr when none are.
  napi_ref header = nullptr;
  napi_ref slots = nullptr;
  napi_ref elements = nullptr;
  // What the buffers cover, to see after a call whether a table moved or was resized.
  const void* slots_data = nullptr;
  std::size_t slots_capacity = 0;
  const void* elements_data = nullptr;
  std::size_t elements_capacity = 0;
  // The header's memory: the store's slot count, refreshed after every call.
  std::int32_t header_word = 0;
};

// After a call: refreshes the slot count, or detaches the buffers if a table moved.
void sync_views(napi_env env, NativeDocument& doc);
// Detaches and forgets the buffers, before the store is freed or the document deleted.
void release_views(napi_env env, NativeDocument& doc);

// _treeViewBuffers(doc): [header, slots, elements] as Int32Arrays, the same set until it
// is detached; null where the runtime refuses external buffers or cannot detach them
// (and where NATIVE_CORE_TREE_VIEWS=0 says to act as if), so the reads go to the methods.
napi_value tree_view_buffers(napi_env env, napi_callback_info info) noexcept;

}  // namespace nc::napi
