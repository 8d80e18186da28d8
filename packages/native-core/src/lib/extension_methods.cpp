// The NativeDocument methods beside the 78 (see methods.h): same invoker, same
// argument and result kinds, registered non-enumerable. One row per method, in
// ascending code-unit order; the operation sits in the module that owns it.
#include <algorithm>
#include <array>
#include <string>

#include "lib/invoke.h"
#include "lib/methods.h"
#include "lib/output_text.h"
#include "serializer/serializer.h"

namespace nc::napi {
namespace {

using Doc = NativeDocument;
using napi::to_js;  // the result forms below add to these
using OptString = std::optional<std::string>;

// A DOM string that may be null: null, undefined and "" all mean none.
std::string_view or_none(const OptString& s) { return s ? std::string_view(*s) : std::string_view(); }

napi_value string_or_null(napi_env env, std::string_view text) {
  return text.empty() ? js_null(env) : to_js(env, text);
}

// --- names ----------------------------------------------------------------------------
// [namespaceURI | null, prefix | null, localName]
struct NameTriple {
  NameInfo info;
};
napi_value to_js(napi_env env, const NameTriple& name) {
  // make_list: no element assignment a setter on Array.prototype could catch.
  return napi::make_list(env, 3, [&](std::size_t i) {
    return i == 0   ? string_or_null(env, name.info.namespace_uri)
           : i == 1 ? string_or_null(env, name.info.prefix)
                    : to_js(env, name.info.local);
  });
}

std::expected<NameTriple, JsError> name_info(Doc& d, std::uint32_t name_id) {
  const std::optional<NameInfo> info = d.store.name_info(name_id);
  if (!info) return std::unexpected(JsError{"InvalidArg", "invalid name id " + std::to_string(name_id)});
  return NameTriple{*info};
}
StoreResult<std::uint32_t> element_name_id(Doc& d, NodeId n) { return d.store.element_name_id(n); }
NodeId create_element_ns(Doc& d, OptString namespace_uri, OptString prefix, std::string local) {
  return d.store.create_element_ns(or_none(namespace_uri), or_none(prefix), local);
}

// --- attribute records ------------------------------------------------------------------
// [qualifiedName, value, namespaceURI | null, prefix | null, localName, ...] in order.
struct AttributeRecords {
  const DocumentStore* store;
  std::span<const AttributeRecord> records;
};
napi_value to_js(napi_env env, const AttributeRecords& list) {
  std::string qualified;
  NameInfo name;
  return napi::make_list(env, list.records.size() * 5, [&](std::size_t i) {
    const AttributeRecord& r = list.records[i / 5];
    if (i % 5 == 0) {
      name = list.store->attribute_name_info(r.name);
      qualified.assign(name.prefix);
      if (!name.prefix.empty()) qualified.push_back(':');
      qualified.append(name.local);
    }
    switch (i % 5) {
      case 0: return to_js(env, std::string_view(qualified));
      case 1: return to_js(env, list.store->text_of(r.value));
      case 2: return string_or_null(env, name.namespace_uri);
      case 3: return string_or_null(env, name.prefix);
      default: return to_js(env, name.local);
    }
  });
}
StoreResult<AttributeRecords> attribute_records(Doc& d, NodeId n) {
  const std::span<const AttributeRecord> records = NC_TRY(d.store.attribute_records(n));
  return AttributeRecords{&d.store, records};
}
StoreResult<void> set_attribute_record(Doc& d, NodeId n, OptString namespace_uri, OptString prefix, std::string local,
                                       std::string value) {
  return d.store.set_attribute_ns(n, or_none(namespace_uri), or_none(prefix), local, value);
}
StoreResult<bool> remove_attribute_record(Doc& d, NodeId n, OptString namespace_uri, std::string local) {
  return d.store.remove_attribute_ns(n, or_none(namespace_uri), local);
}

// --- serialization ------------------------------------------------------------------------
StoreResult<OutputText> serialize_html(Doc& d, NodeId n, bool include_self) {
  serializer::OutputBuffer& out = output_buffer();
  NC_TRY_VOID(serializer::serialize_html_into(d.store, n, include_self, out));
  return OutputText{&out};
}
// The encoding the document was decoded from ("UTF-8" for text given as a string).
std::string character_set(Doc& d) { return d.character_set; }

// noop(): does nothing. What any method costs at the least (unwrap, arguments,
// the after-call bookkeeping), for the per-call benchmark.
void noop(Doc&) {}

constexpr auto extension_methods = std::to_array<MethodEntry>({
    {"attributeRecords", &invoke<&attribute_records>},
    {"characterSet", &invoke<&character_set>},
    {"createElementNS", &invoke<&create_element_ns>},
    {"elementNameId", &invoke<&element_name_id>},
    {"nameInfo", &invoke<&name_info>},
    {"noop", &invoke<&noop>},
    {"removeAttributeRecord", &invoke<&remove_attribute_record>},
    {"serializeHtml", &invoke<&serialize_html>},
    {"setAttributeRecord", &invoke<&set_attribute_record>},
});

static_assert(std::ranges::is_sorted(extension_methods, {}, &MethodEntry::js_name),
              "extension methods are registered in ascending code-unit order");

}  // namespace

std::span<const MethodEntry> extension_method_table() { return extension_methods; }

}  // namespace nc::napi
