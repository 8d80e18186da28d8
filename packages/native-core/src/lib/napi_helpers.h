// napi_helpers.h: the one place where error values become JavaScript errors.
// Every napi_status is checked through `ok`; every thrown error goes through
// `throw_error`, which rethrows an exception already pending instead.
#pragma once

#include <node_api.h>

#include <string>
#include <string_view>

#include "document/store_error.h"
#include "query/selector_error.h"

namespace nc::napi {

// "Ok", "InvalidArg", ... in the order of napi_status; "Unknown" beyond.
std::string_view status_name(napi_status status);

// A JavaScript error waiting to be thrown: its `code` and its `message`.
struct JsError {
  std::string code;
  std::string message;
};

JsError to_napi_error(const StoreError& error);
JsError to_napi_error(const SelectorError& error);

// The Node-API type name of a value: "Undefined", "Number", ... ("Unknown" if it cannot be read).
std::string_view type_name(napi_env env, napi_value value);

// Throws `error`, unless an exception is already pending: then that one is taken and rethrown.
void throw_error(napi_env env, const JsError& error);

// Allocation failure (std::bad_alloc, std::length_error). An operation that was making a
// new document fails cleanly: the half-made document is dropped and this throws an Error
// "out of memory" (GenericFailure). Anywhere else a document may be left half-changed
// (even reads build its indexes and caches), so the process ends with a fatal error
// naming the operation rather than go on with a store it cannot trust.
napi_value throw_out_of_memory(napi_env env);
[[noreturn]] void fatal_out_of_memory(const char* operation);

}  // namespace nc::napi
