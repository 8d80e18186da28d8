// napi_helpers.h: the one place where error values become JavaScript errors.
// Every thrown error goes through `throw_error`, which rethrows an exception already
// pending instead. A Node-API call whose failure fails the call is checked by `ok`
// (or `fail` once the status is known to be bad); the error's `code` is the status's name.
#pragma once

#include <node_api.h>

#include <new>
#include <stdexcept>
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

// The error of a failed Node-API call: code "InvalidArg", "StringExpected", ... and `message`.
JsError status_error(napi_status status, std::string message);

// Status checks. True when `status` is napi_ok; otherwise throws Error `what` (code: the
// status's name) and gives false, and the caller returns nullptr:
//   napi_value out;
//   return ok(env, napi_create_int32(env, n, &out), "Failed to create a number") ? out : nullptr;
// A chain of calls carries one status (`if (s == napi_ok) s = ...`) and is checked once.
// Calls whose failure leaves nothing to report (cleanup, finalizers, probes that fall back)
// compare with napi_ok themselves.
// Throws as `ok` does for a failed status; always nullptr, to return.
napi_value fail(napi_env env, napi_status status, const char* what);

// Inline: results go through it on every call.
inline bool ok(napi_env env, napi_status status, const char* what) {
  if (status == napi_ok) return true;
  fail(env, status, what);
  return false;
}

// Allocation failure (std::bad_alloc, std::length_error). An operation that was making a
// new document fails cleanly: the half-made document is dropped and this throws an Error
// "out of memory" (GenericFailure). Anywhere else a document may be left half-changed
// (even reads build its indexes and caches), so the process ends with a fatal error
// naming the operation rather than go on with a store it cannot trust.
napi_value throw_out_of_memory(napi_env env);
[[noreturn]] void fatal_out_of_memory(const char* operation);

// An entry point that has changed nothing the caller holds when an allocation fails
// (making a document, a parser or a parse job, reading arguments, making an error's
// message): it throws "out of memory" and the process goes on. The methods of a
// document go through invoke.h's fatal policy instead.
template <napi_value (*Steps)(napi_env, napi_callback_info)>
napi_value failing_cleanly(napi_env env, napi_callback_info info) noexcept {
  try {
    return Steps(env, info);
  } catch (const std::bad_alloc&) {
    return throw_out_of_memory(env);
  } catch (const std::length_error&) {
    return throw_out_of_memory(env);
  }
}

}  // namespace nc::napi
