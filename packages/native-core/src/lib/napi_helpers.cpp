/*
 * Turns status codes, store errors and selector errors into code and message pairs, and throws
 * them as JavaScript Error objects. A failed status passes from fail through status_error, which
 * looks up its name, to throw_error, which builds the Error and throws it. Throwing only leaves an
 * exception pending in the environment, so native code keeps running and has to return by itself.
 * An allocation failure either takes the same path or ends the process.
 */
#include "lib/napi_helpers.h"

#include <array>

namespace nc::napi {

std::string_view status_name(napi_status status) {
  // A name's position is its status value, so an entry inserted or moved would rename the statuses
  // after it: napi_generic_failure is 9 and finds "GenericFailure".
  static constexpr std::array<std::string_view, 23> names = {
      "Ok",
      "InvalidArg",
      "ObjectExpected",
      "StringExpected",
      "NameExpected",
      "FunctionExpected",
      "NumberExpected",
      "BooleanExpected",
      "ArrayExpected",
      "GenericFailure",
      "PendingException",
      "Cancelled",
      "EscapeCalledTwice",
      "HandleScopeMismatch",
      "CallbackScopeMismatch",
      "QueueFull",
      "Closing",
      "BigintExpected",
      "DateExpected",
      "ArrayBufferExpected",
      "DetachableArraybufferExpected",
      "WouldDeadlock",
      "NoExternalBuffersAllowed",
  };
  // A negative status would become a huge index here, so the one bound below covers both ends;
  // status 23 is already past the table.
  const auto i = static_cast<std::size_t>(status);
  return i < names.size() ? names[i] : std::string_view("Unknown");
}

JsError to_napi_error(const StoreError& error) { return {"GenericFailure", to_message(error)}; }
JsError to_napi_error(const SelectorError& error) { return {"GenericFailure", to_message(error)}; }

std::string_view type_name(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_typeof(env, value, &type) != napi_ok) return "Unknown";
  switch (type) {
    case napi_undefined: return "Undefined";
    case napi_null: return "Null";
    case napi_boolean: return "Boolean";
    case napi_number: return "Number";
    case napi_string: return "String";
    case napi_symbol: return "Symbol";
    case napi_object: return "Object";
    case napi_function: return "Function";
    case napi_external: return "External";
    case napi_bigint: return "BigInt";
  }
  return "Unknown";
}

void throw_error(napi_env env, const JsError& error) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value exception;
    // Most Node-API calls refuse to run while an exception is pending, so the earlier exception
    // wins and `error` is dropped.
    if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) napi_throw(env, exception);
    return;
  }
  napi_value code, message, object;
  // A failure from here on returns without throwing `error`; checking with ok would lead back into
  // this function.
  if (napi_create_string_utf8(env, error.code.data(), error.code.size(), &code) != napi_ok) return;
  if (napi_create_string_utf8(env, error.message.data(), error.message.size(), &message) != napi_ok) return;
  // `code` is defined, not assigned: an assignment would run a setter a page has put on
  // Object.prototype or Error.prototype. The property comes out as napi_create_error's.
  if (napi_create_error(env, nullptr, message, &object) != napi_ok) return;
  napi_property_descriptor property{};
  property.utf8name = "code";
  property.value = code;
  property.attributes = static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
  if (napi_define_properties(env, object, 1, &property) != napi_ok) return;
  napi_throw(env, object);
}

JsError status_error(napi_status status, std::string message) {
  return {std::string(status_name(status)), std::move(message)};
}

napi_value fail(napi_env env, napi_status status, const char* what) {
  // `what` must not be null, since a std::string is made from it.
  throw_error(env, status_error(status, what));
  return nullptr;
}

napi_value throw_out_of_memory(napi_env env) {
  throw_error(env, JsError{"GenericFailure", "out of memory"});
  return nullptr;
}

void fatal_out_of_memory(const char* operation) {
  std::string message = "out of memory in ";
  message += operation;
  message += "; the document may be half-changed";
  // This call does not return, which is what lets the function be declared noreturn.
  napi_fatal_error("native-core", NAPI_AUTO_LENGTH, message.c_str(), message.size());
}

}  // namespace nc::napi
