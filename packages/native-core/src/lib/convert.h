// convert.h: argument and result conversion by C++ type, for the method invoker.
// Argument kinds map to types: node -> NodeId, optional node -> std::optional<NodeId>,
// string -> std::string, optional string -> std::optional<std::string>, boolean -> bool,
// unsigned 32-bit -> std::uint32_t, lists -> std::vector<NodeId> / std::vector<std::string>.
// Nothing is coerced: a value of another type fails with the status Node-API reports.
#pragma once

#include <node_api.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "lib/js_string.h"
#include "lib/napi_helpers.h"
#include "node/node_id.h"

namespace nc::napi {

// State shared by the conversions of one call: whether a node number was negative.
struct ArgState {
  bool negative_node = false;
};

template <typename T>
struct ArgConverter;

inline JsError conversion_error(napi_env env, napi_status status, napi_value value, std::string_view expected) {
  std::string message = "Failed to convert napi value ";
  message += type_name(env, value);
  message += " into type `";
  message += expected;
  message += "`";
  return status_error(status, std::move(message));
}

inline bool is_absent(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_typeof(env, value, &type) != napi_ok) return false;
  return type == napi_undefined || type == napi_null;
}

template <>
struct ArgConverter<NodeId> {
  static std::expected<NodeId, JsError> convert(napi_env env, napi_value value, ArgState& state) {
    std::int64_t raw = 0;
    const napi_status status = napi_get_value_int64(env, value, &raw);
    if (status != napi_ok) return std::unexpected(conversion_error(env, status, value, "i64"));
    if (raw < 0) {
      state.negative_node = true;
      return NodeId{};
    }
    const auto bits = static_cast<std::uint64_t>(raw);
    return NodeId{static_cast<std::uint32_t>(bits & 0xffffffffu), static_cast<std::uint32_t>(bits >> 32)};
  }
};

template <>
struct ArgConverter<std::optional<NodeId>> {
  static std::expected<std::optional<NodeId>, JsError> convert(napi_env env, napi_value value, ArgState& state) {
    if (is_absent(env, value)) return std::optional<NodeId>();
    auto id = ArgConverter<NodeId>::convert(env, value, state);
    if (!id) return std::unexpected(std::move(id.error()));
    return std::optional<NodeId>(*id);
  }
};

inline std::string render_value(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_typeof(env, value, &type) != napi_ok) return "?";
  switch (type) {
    case napi_undefined: return "undefined";
    case napi_null: return "null";
    case napi_boolean: {
      bool b = false;
      napi_get_value_bool(env, value, &b);
      return b ? "true" : "false";
    }
    case napi_number: {
      double d = 0;
      napi_get_value_double(env, value, &d);
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      // Shortest form that reads back as the same double, as JavaScript prints it
      // (fixed notation would show 1e-7 as 0.000000).
      char text[32];
      const auto end = std::to_chars(text, text + sizeof text, d).ptr;
      return std::string(text, end);
    }
    case napi_symbol: return "Symbol()";
    case napi_object: return "[object Object]";
    case napi_function: return "[function]";
    case napi_external: return "[external]";
    case napi_bigint: return "[bigint]";
    default: return "?";
  }
}

template <>
struct ArgConverter<std::string> {
  static std::expected<std::string, JsError> convert(napi_env env, napi_value value, ArgState&) {
    // Most arguments (selectors, names, short texts) fit a small buffer: one call then
    // copies them, without the separate pass that measures the length. A result that
    // leaves less room than one character takes may have been cut, and is read again.
    char small[128];
    std::size_t length = 0;
    napi_status status = napi_get_value_string_utf8(env, value, small, sizeof small, &length);
    if (status == napi_ok && length + 4 < sizeof small) return std::string(small, length);
    if (status == napi_ok) status = napi_get_value_string_utf8(env, value, nullptr, 0, &length);
    if (status == napi_ok) {
      std::string out(length, '\0');
      std::size_t written = 0;
      status = napi_get_value_string_utf8(env, value, out.data(), length + 1, &written);
      if (status == napi_ok) {
        out.resize(written);
        return out;
      }
    }
    std::string message = "Failed to convert napi `";
    message += type_name(env, value);
    message += "` value `";
    message += render_value(env, value);
    message += "` into a string";
    return std::unexpected(status_error(status, std::move(message)));
  }
};

template <>
struct ArgConverter<std::optional<std::string>> {
  static std::expected<std::optional<std::string>, JsError> convert(napi_env env, napi_value value, ArgState& state) {
    if (is_absent(env, value)) return std::optional<std::string>();
    auto s = ArgConverter<std::string>::convert(env, value, state);
    if (!s) return std::unexpected(std::move(s.error()));
    return std::optional<std::string>(std::move(*s));
  }
};

template <>
struct ArgConverter<bool> {
  static std::expected<bool, JsError> convert(napi_env env, napi_value value, ArgState&) {
    bool b = false;
    const napi_status status = napi_get_value_bool(env, value, &b);
    if (status != napi_ok) {
      std::string message = "Failed to convert napi value ";
      message += type_name(env, value);
      message += " into a boolean";
      return std::unexpected(status_error(status, std::move(message)));
    }
    return b;
  }
};

template <>
struct ArgConverter<std::uint32_t> {
  static std::expected<std::uint32_t, JsError> convert(napi_env env, napi_value value, ArgState&) {
    // Node's napi_get_value_uint32 refuses a non-number, Deno's converts it: ask first.
    napi_valuetype type;
    if (napi_typeof(env, value, &type) == napi_ok && type != napi_number) {
      return std::unexpected(conversion_error(env, napi_number_expected, value, "u32"));
    }
    std::uint32_t n = 0;
    const napi_status status = napi_get_value_uint32(env, value, &n);
    if (status != napi_ok) return std::unexpected(conversion_error(env, status, value, "u32"));
    return n;
  }
};

template <typename E>
struct ArgConverter<std::vector<E>> {
  static std::expected<std::vector<E>, JsError> convert(napi_env env, napi_value value, ArgState& state) {
    std::uint32_t length = 0;
    const napi_status status = napi_get_array_length(env, value, &length);
    if (status != napi_ok) return std::unexpected(status_error(status, "Failed to get Array length"));
    std::vector<E> out;
    out.reserve(length);
    for (std::uint32_t i = 0; i < length; ++i) {
      // A hole reads as undefined without a look up the prototypes, where a page's getter
      // for that index would run.
      char digits[10];
      const auto end = std::to_chars(digits, digits + sizeof digits, i).ptr;
      napi_value key, element;
      bool own = false;
      napi_status s = napi_create_string_latin1(env, digits, static_cast<std::size_t>(end - digits), &key);
      if (s == napi_ok) s = napi_has_own_property(env, value, key, &own);
      if (s == napi_ok) s = own ? napi_get_element(env, value, i, &element) : napi_get_undefined(env, &element);
      if (s != napi_ok) return std::unexpected(status_error(s, "Failed to get Array element"));
      auto converted = ArgConverter<E>::convert(env, element, state);
      if (!converted) return std::unexpected(std::move(converted.error()));
      out.push_back(std::move(*converted));
    }
    return out;
  }
};

// Results. Each returns nullptr after throwing when a Node-API call fails.
inline std::int64_t node_number(NodeId id) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(id.generation) << 32) | id.index);
}

inline napi_value to_js(napi_env env, NodeId id) {
  napi_value out;
  return ok(env, napi_create_int64(env, node_number(id), &out), "Failed to create a node number") ? out : nullptr;
}

inline napi_value js_null(napi_env env) {
  napi_value out;
  return ok(env, napi_get_null(env, &out), "Failed to get null") ? out : nullptr;
}

inline napi_value to_js(napi_env env, const std::string& text) {
  napi_value out;
  return ok(env, create_js_string(env, text, &out), "Failed to create a string") ? out : nullptr;
}

// Text lent by the operation (a scratch buffer it keeps), copied into the JavaScript string.
inline napi_value to_js(napi_env env, std::string_view text) {
  napi_value out;
  return ok(env, create_js_string(env, text, &out), "Failed to create a string") ? out : nullptr;
}

inline napi_value to_js(napi_env env, bool b) {
  napi_value out;
  return ok(env, napi_get_boolean(env, b, &out), "Failed to get a boolean") ? out : nullptr;
}

inline napi_value to_js(napi_env env, std::int32_t n) {
  napi_value out;
  return ok(env, napi_create_int32(env, n, &out), "Failed to create a number") ? out : nullptr;
}

inline napi_value to_js(napi_env env, std::uint32_t n) {
  napi_value out;
  return ok(env, napi_create_uint32(env, n, &out), "Failed to create a number") ? out : nullptr;
}

template <typename T>
napi_value to_js(napi_env env, const std::optional<T>& value) {
  return value ? to_js(env, *value) : js_null(env);
}

// Lists. No element is assigned to an array that has a prototype, so nothing a page has
// put on the globals (Array, Array.prototype or Object.prototype setters, Symbol.iterator)
// runs during a call or shapes its result: the elements of a short list are defined in one
// napi_define_properties call, long ones are filled in an array without a prototype (see
// EnvironmentData).
inline constexpr std::size_t list_by_definition = 64;

// The list of `count` values made by make(i), or nullptr after throwing.
template <typename Make>
napi_value make_list(napi_env env, std::size_t count, Make&& make);

template <typename T>
napi_value element_list_to_js(napi_env env, const std::vector<T>& list) {
  return make_list(env, list.size(), [&](std::size_t i) { return to_js(env, list[i]); });
}

template <typename T>
napi_value to_js(napi_env env, const std::vector<T>& list) {
  return element_list_to_js(env, list);
}

// Node lists: short ones by Array.of, long ones through one Float64Array.
napi_value node_list_to_js(napi_env env, const std::vector<NodeId>& list);
inline napi_value to_js(napi_env env, const std::vector<NodeId>& list) { return node_list_to_js(env, list); }

// The builders of this environment; nullptr after throwing when the module has none.
struct ListBuilders {
  napi_value bare_array, finish_array, from_numbers;
};
bool list_builders(napi_env env, ListBuilders& out);

template <typename Make>
napi_value make_list(napi_env env, std::size_t count, Make&& make) {
  napi_value undefined, result;
  if (count == 0) {  // nothing to assign
    return ok(env, napi_create_array(env, &result), "Failed to create an array") ? result : nullptr;
  }
  napi_status s;
  if (count <= list_by_definition) {
    static constexpr const char* index_names[list_by_definition] = {
        "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15",
        "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31",
        "32", "33", "34", "35", "36", "37", "38", "39", "40", "41", "42", "43", "44", "45", "46", "47",
        "48", "49", "50", "51", "52", "53", "54", "55", "56", "57", "58", "59", "60", "61", "62", "63"};
    napi_property_descriptor elements[list_by_definition];
    for (std::size_t i = 0; i < count; ++i) {
      elements[i] = napi_property_descriptor{};
      elements[i].utf8name = index_names[i];
      elements[i].attributes =
          static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
      if (!(elements[i].value = make(i))) return nullptr;
    }
    s = napi_create_array_with_length(env, count, &result);
    if (s == napi_ok) s = napi_define_properties(env, result, count, elements);
    return ok(env, s, "Failed to create an array") ? result : nullptr;
  }
  ListBuilders b;
  if (!list_builders(env, b)) return nullptr;
  napi_value length, array;
  s = napi_get_undefined(env, &undefined);
  if (s == napi_ok) s = napi_create_uint32(env, static_cast<std::uint32_t>(count), &length);
  if (s == napi_ok) s = napi_call_function(env, undefined, b.bare_array, 1, &length, &array);
  if (!ok(env, s, "Failed to create an array")) return nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    napi_value element = make(i);
    if (!element) return nullptr;
    if (!ok(env, napi_set_element(env, array, static_cast<std::uint32_t>(i), element),
            "Failed to set an array element"))
      return nullptr;
  }
  s = napi_call_function(env, undefined, b.finish_array, 1, &array, &result);
  return ok(env, s, "Failed to create an array") ? result : nullptr;
}

inline napi_value js_undefined(napi_env env) {
  napi_value out;
  return ok(env, napi_get_undefined(env, &out), "Failed to get undefined") ? out : nullptr;
}

}  // namespace nc::napi
