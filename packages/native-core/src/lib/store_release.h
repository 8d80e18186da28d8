// store_release.h: giving back the memory of documents the engine collected.
// A large store is hundreds of thousands of allocations; freeing one in a finalizer
// blocks the JavaScript thread for milliseconds. Those go to one process-wide thread
// that frees them in turn; small ones, and any beyond a bound on what waits, are
// freed at once by the caller.
#pragma once

#include "document/document_store.h"

namespace nc::napi {

// Takes `store`'s contents (leaving it empty) and frees them, here or on the release
// thread. Safe from any thread, at any time: the stores own nothing of an environment.
void release_store(DocumentStore& store) noexcept;

}  // namespace nc::napi
