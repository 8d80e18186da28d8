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
// `small` says the store is to go to the thread even when it is small: a store built on
// a pool thread, whose frees on the JavaScript thread would each take the lock of the
// pool thread's heap while that thread parses the next document in it.
void release_store(DocumentStore& store, bool small = false) noexcept;

}  // namespace nc::napi
