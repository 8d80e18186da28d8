// invoke.h: the one generic method invoker behind all NativeDocument methods.
// For an operation `R op(NativeDocument&, A...)` it reads `this` and the arguments,
// unwraps the native object, converts the arguments left to right by their types
// (the first failure is thrown), rejects a negative node number, runs the operation
// and converts its result or throws its error.
#pragma once

#include <node_api.h>

#include <expected>
#include <new>
#include <stdexcept>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lib/convert.h"
#include "lib/native_document.h"

namespace nc::napi {

inline JsError to_napi_error(const JsError& error) { return error; }

template <typename T>
struct FunctionTraits;
template <typename R, typename... A>
struct FunctionTraits<R (*)(NativeDocument&, A...)> {
  using Result = R;
  using Args = std::tuple<std::remove_cvref_t<A>...>;
};

template <typename T>
struct IsExpected : std::false_type {};
template <typename T, typename E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

// Reports the store's growth or shrinkage to the engine, in steps of 64 KiB, so
// garbage collection sees what a document really holds.
void report_external_memory(napi_env env, NativeDocument& doc);

// The native document behind `this`, or nullptr after throwing.
NativeDocument* unwrap_document(napi_env env, napi_value self);

template <typename R>
napi_value finish(napi_env env, R&& result) {
  using T = std::remove_cvref_t<R>;
  if constexpr (IsExpected<T>::value) {
    if (!result) {
      throw_error(env, to_napi_error(result.error()));
      return nullptr;
    }
    if constexpr (std::is_void_v<typename T::value_type>) {
      return js_undefined(env);
    } else {
      return to_js(env, *result);
    }
  } else {
    return to_js(env, result);
  }
}

template <typename Tuple, std::size_t I = 0>
bool convert_args(napi_env env, napi_value* argv, Tuple& out, ArgState& state) {
  if constexpr (I == std::tuple_size_v<Tuple>) {
    return true;
  } else {
    using T = std::tuple_element_t<I, Tuple>;
    auto converted = ArgConverter<T>::convert(env, argv[I], state);
    if (!converted) {
      throw_error(env, converted.error());
      return false;
    }
    std::get<I>(out) = std::move(*converted);
    return convert_args<Tuple, I + 1>(env, argv, out, state);
  }
}

// A check that runs after conversion and before the negative-number test.
using NoPrecheck = std::nullptr_t;

template <auto Op, auto Precheck = nullptr>
napi_value invoke_steps(napi_env env, napi_callback_info info) {
  using Traits = FunctionTraits<decltype(Op)>;
  using Args = typename Traits::Args;
  constexpr std::size_t n = std::tuple_size_v<Args>;
  std::size_t argc = n;
  napi_value argv[n > 0 ? n : 1];
  napi_value self;
  if (!ok(env, napi_get_cb_info(env, info, &argc, argv, &self, nullptr), "Failed to read the call's arguments"))
    return nullptr;
  NativeDocument* doc = unwrap_document(env, self);
  if (!doc) return nullptr;
  Args args{};
  ArgState state;
  if (!convert_args(env, argv, args, state)) return nullptr;
  if constexpr (!std::is_same_v<decltype(Precheck), std::nullptr_t>) {
    if (auto error = std::apply(Precheck, args)) {
      throw_error(env, *error);
      return nullptr;
    }
  }
  if (state.negative_node) {
    throw_error(env, JsError{"InvalidArg", "node id must be non-negative"});
    return nullptr;
  }
  if constexpr (std::is_void_v<typename Traits::Result>) {
    std::apply([&](auto&&... a) { Op(*doc, std::move(a)...); }, std::move(args));
    report_external_memory(env, *doc);
    return js_undefined(env);
  } else {
    auto result = std::apply([&](auto&&... a) { return Op(*doc, std::move(a)...); }, std::move(args));
    report_external_memory(env, *doc);
    return finish(env, std::move(result));
  }
}

// Allocation failure in a method is fatal (see fatal_out_of_memory).
template <auto Op, auto Precheck = nullptr>
napi_value invoke(napi_env env, napi_callback_info info) noexcept {
  try {
    return invoke_steps<Op, Precheck>(env, info);
  } catch (const std::bad_alloc&) {
    fatal_out_of_memory("a NativeDocument method");
  } catch (const std::length_error&) {
    fatal_out_of_memory("a NativeDocument method");
  }
}

}  // namespace nc::napi
