// Module registration, the NativeDocument class and instance creation.
// Each environment that loads the module (main thread, workers) gets its own
// class and keeps its own constructor reference in its instance data.
#include <node_api.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "lib/instance.h"
#include "lib/invoke.h"
#include "lib/methods.h"
#include "lib/store_release.h"

namespace nc::napi {
namespace {

constexpr const char* unwrap_message = "Failed to unwrap exclusive reference of `NativeDocument` type from napi value";

// Set while parseHtmlDocumentNative creates an instance through the class
// constructor, so the constructor attaches nothing of its own.
thread_local bool creating_native_instance = false;

// The document of the last call on this thread, to spare napi_unwrap's property lookup
// when calls keep coming for one document (they mostly do). Identity is checked by
// strict equality with the document's wrapper; cleared when that document is finalized.
struct LastDocument {
  napi_env env = nullptr;
  NativeDocument* doc = nullptr;
};
thread_local LastDocument last_document;

void forget_last_document(const NativeDocument* doc) {
  if (last_document.doc == doc) last_document = LastDocument{};
}

// Tells the engine that the documents' memory changed by `delta` bytes. Summed per
// environment and passed on once the sum reaches a step: a call per document change
// would cost more than the change, and a threshold per document would hide any number
// of documents smaller than it.
void pass_on_size_change(napi_env env, DocumentTracker* tracker, std::int64_t delta) {
  constexpr std::int64_t step = 64 * 1024;
  if (tracker) {
    tracker->unreported_bytes += delta;
    if (tracker->unreported_bytes > -step && tracker->unreported_bytes < step) return;
    delta = tracker->unreported_bytes;
    tracker->unreported_bytes = 0;
  }
  std::int64_t ignored;
  napi_adjust_external_memory(env, delta, &ignored);
}

void finalize_document(napi_env env, void* data, void*) {
  auto* doc = static_cast<NativeDocument*>(data);
  if (doc->reported_bytes)
    pass_on_size_change(env, doc->tracker.get(), -static_cast<std::int64_t>(doc->reported_bytes));
  if (doc->tracker) doc->tracker->documents[doc->tracked_at] = nullptr;
  forget_last_document(doc);
  release_views(env, *doc);
  // The wrapper's reference is deleted in answer to its finalizer, as Node-API asks.
  if (doc->self) napi_delete_reference(env, doc->self);
  release_store(doc->store, doc->built_off_thread);
  delete doc;
}

// Gives back the stores of documents whose wrappers a collection has taken, and drops
// finalized ones from the list. Run when the list has doubled since the last sweep or
// the stores have grown by sweep_after_growth, so its cost per document made and per
// byte stored stays constant.
void sweep_collected(napi_env env, DocumentTracker& tracker) {
  tracker.grown_bytes = 0;
  std::size_t kept = 0;
  for (NativeDocument* doc : tracker.documents) {
    if (doc == nullptr) continue;
    napi_value wrapper = nullptr;
    if (napi_get_reference_value(env, doc->self, &wrapper) == napi_ok && wrapper == nullptr) {
      // Unreachable from JavaScript: nothing can call into this store again, so it is
      // freed whole (not replaced by a fresh document, which would still hold a few
      // kilobytes per collected document until its finalizer runs). Views of it that
      // JavaScript still holds are detached first.
      release_views(env, *doc);
      release_store(doc->store, doc->built_off_thread);
      doc->selector_cache.clear();
      pass_on_size_change(env, &tracker, -static_cast<std::int64_t>(doc->reported_bytes));
      doc->reported_bytes = 0;
      doc->tracker.reset();
      continue;
    }
    doc->tracked_at = kept;
    tracker.documents[kept++] = doc;
  }
  tracker.documents.resize(kept);
  tracker.survivors = kept;
}

// Whether a collection has run since the probe was made (then a new probe is made).
bool collected_since_probe(napi_env env, DocumentTracker& tracker) {
  if (tracker.collection_probe) {
    napi_value probe = nullptr;
    if (napi_get_reference_value(env, tracker.collection_probe, &probe) != napi_ok || probe != nullptr) return false;
    napi_delete_reference(env, tracker.collection_probe);
    tracker.collection_probe = nullptr;
  }
  napi_value probe = nullptr;
  if (napi_create_object(env, &probe) == napi_ok) napi_create_reference(env, probe, 0, &tracker.collection_probe);
  return true;
}

void track(napi_env env, NativeDocument& doc) {
  EnvironmentData* env_data = nullptr;
  if (napi_get_instance_data(env, reinterpret_cast<void**>(&env_data)) != napi_ok || env_data == nullptr) return;
  DocumentTracker& tracker = *env_data->tracker;
  // Sweeping right after a collection gives the freed stores' memory to the documents
  // made next, so a loop's memory stops growing at about one collection's worth of
  // stores instead of two or three (each page of it a fault on first touch). A sweep
  // reads every tracked document: it waits for half as many new ones as the last sweep
  // kept, so that its cost per document stays constant.
  const std::size_t fresh = tracker.documents.size() - std::min(tracker.survivors, tracker.documents.size());
  if (tracker.documents.size() >= 2 * tracker.survivors + 64 ||
      (fresh >= tracker.survivors / 2 + 16 && collected_since_probe(env, tracker)))
    sweep_collected(env, tracker);
  doc.tracker = env_data->tracker;
  doc.tracked_at = tracker.documents.size();
  tracker.documents.push_back(&doc);
}

void finalize_environment(napi_env env, void* data, void*) {
  auto* env_data = static_cast<EnvironmentData*>(data);
  if (env_data->constructor) napi_delete_reference(env, env_data->constructor);
  if (env_data->tracker->collection_probe) napi_delete_reference(env, env_data->tracker->collection_probe);
  env_data->tracker->collection_probe = nullptr;
  for (napi_ref r : {env_data->bare_array, env_data->finish_array, env_data->list_from_numbers})
    if (r) napi_delete_reference(env, r);
  delete env_data;
}

// Attaches `doc` to `object`, or destroys it and throws naming the class.
bool attach(napi_env env, napi_value object, std::unique_ptr<NativeDocument> doc, const char* what) {
  NativeDocument* raw = doc.get();
  if (!ok(env, napi_wrap(env, object, raw, finalize_document, nullptr, &raw->self), what)) return false;
  doc.release();
  track(env, *raw);
  report_external_memory(env, *raw);
  return true;
}

static napi_value construct_steps(napi_env env, napi_callback_info info) {
  napi_value self;
  napi_value new_target;
  if (napi_get_cb_info(env, info, nullptr, nullptr, &self, nullptr) != napi_ok) return nullptr;
  if (creating_native_instance) return self;
  // A plain call has no new.target: Node reports it as NULL, Deno as undefined.
  napi_valuetype target_type = napi_undefined;
  if (napi_get_new_target(env, info, &new_target) != napi_ok || new_target == nullptr ||
      napi_typeof(env, new_target, &target_type) != napi_ok || target_type == napi_undefined) {
    throw_error(env, JsError{"InvalidArg", "Class constructor NativeDocument cannot be invoked without 'new'"});
    return nullptr;
  }
  // A new document that cannot be made fails cleanly, as a parse does (failing_cleanly).
  auto doc = std::make_unique<NativeDocument>(DocumentStore::make());
  if (!attach(env, self, std::move(doc), "Failed to initialize class `NativeDocument`")) return nullptr;
  return self;
}
napi_value construct(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<construct_steps>(env, info);
}

}  // namespace

NativeDocument* unwrap_document(napi_env env, napi_value self) {
  LastDocument& last = last_document;
  if (last.doc && last.env == env) {
    napi_value wrapper = nullptr;
    bool same = false;
    if (napi_get_reference_value(env, last.doc->self, &wrapper) == napi_ok && wrapper &&
        napi_strict_equals(env, wrapper, self, &same) == napi_ok && same)
      return last.doc;
  }
  void* data = nullptr;
  const napi_status s = napi_unwrap(env, self, &data);
  if (s != napi_ok || data == nullptr) {
    fail(env, s == napi_ok ? napi_invalid_arg : s, unwrap_message);
    return nullptr;
  }
  last = LastDocument{env, static_cast<NativeDocument*>(data)};
  return last.doc;
}

void report_external_memory(napi_env env, NativeDocument& doc) {
  constexpr std::size_t sweep_after_growth = std::size_t{64} << 20;
  sync_views(env, doc);
  if (doc.store.memory_signature() == doc.reported_signature) return;
  // Between two calls nothing holds a view into the store.
  doc.store.reclaim_unused();
  doc.reported_signature = doc.store.memory_signature();
  const std::size_t now = doc.store.memory_estimate();
  const std::size_t before = doc.reported_bytes;
  if (now == before) return;
  doc.reported_bytes = now;
  pass_on_size_change(env, doc.tracker.get(), static_cast<std::int64_t>(now) - static_cast<std::int64_t>(before));
  if (now > before && doc.tracker && (doc.tracker->grown_bytes += now - before) >= sweep_after_growth) {
    // The tracker may lose its last other owner in the sweep.
    const std::shared_ptr<DocumentTracker> tracker = doc.tracker;
    sweep_collected(env, *tracker);
  }
}

napi_value wrap_new_document(napi_env env, std::unique_ptr<NativeDocument> doc) {
  EnvironmentData* env_data = nullptr;
  napi_value constructor = nullptr;
  if (napi_get_instance_data(env, reinterpret_cast<void**>(&env_data)) != napi_ok || env_data == nullptr ||
      env_data->constructor == nullptr ||
      napi_get_reference_value(env, env_data->constructor, &constructor) != napi_ok || constructor == nullptr) {
    throw_error(env, JsError{"InvalidArg", "Failed to get constructor of class `NativeDocument`"});
    return nullptr;
  }
  napi_value instance = nullptr;
  creating_native_instance = true;
  const napi_status s = napi_new_instance(env, constructor, 0, nullptr, &instance);
  creating_native_instance = false;
  if (!ok(env, s, "Failed to construct class `NativeDocument`")) return nullptr;
  if (!attach(env, instance, std::move(doc), "Failed to construct class `NativeDocument`")) return nullptr;
  return instance;
}

namespace {

// The list builders, from the engine's own functions as they are when the module loads.
// Long node lists cross as one Float64Array copied by a loop: setting elements one
// Node-API call at a time costs far more per node. Elements go into an array without a
// prototype, so the assignments find no setter on Array.prototype or Object.prototype.
napi_status make_list_builders(napi_env env, EnvironmentData& env_data) {
  static constexpr char source[] =
      "(function () { 'use strict';"
      " const ArrayCtor = Array, ArrayProto = Array.prototype, setPrototypeOf = Object.setPrototypeOf;"
      " const bare = (n) => setPrototypeOf(new ArrayCtor(n), null);"
      " const finish = (out) => setPrototypeOf(out, ArrayProto);"
      " const fromNumbers = (numbers, n) => { const out = bare(n);"
      " for (let i = 0; i < n; i++) out[i] = numbers[i]; return finish(out); };"
      " return [bare, finish, fromNumbers]; })()";
  napi_value text, made;
  napi_status s = napi_create_string_utf8(env, source, sizeof(source) - 1, &text);
  if (s == napi_ok) s = napi_run_script(env, text, &made);
  napi_ref* refs[] = {&env_data.bare_array, &env_data.finish_array, &env_data.list_from_numbers};
  for (std::uint32_t i = 0; s == napi_ok && i < std::size(refs); ++i) {
    napi_value f;
    s = napi_get_element(env, made, i, &f);
    if (s == napi_ok) s = napi_create_reference(env, f, 1, refs[i]);
  }
  return s;
}

napi_value init(napi_env env, napi_value exports) {
  const auto table = method_table();
  std::vector<napi_property_descriptor> properties;
  properties.reserve(table.size() + extension_method_table().size());
  for (const MethodEntry& m : table) {
    napi_property_descriptor p{};
    p.utf8name = m.js_name.data();  // the table's names are string literals
    p.method = m.callback;
    p.attributes = static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);
    properties.push_back(p);
  }
  for (const MethodEntry& m : extension_method_table()) {
    napi_property_descriptor p{};
    p.utf8name = m.js_name.data();
    p.method = m.callback;
    p.attributes = static_cast<napi_property_attributes>(napi_writable | napi_configurable);
    properties.push_back(p);
  }
  // The methods go onto the prototype after the class is defined: methods given to
  // napi_define_class carry a receiver signature, and the engine would reject a
  // foreign `this` with its own message before our unwrap could report it.
  constexpr const char* failed = "Failed to register class `NativeDocument`";
  napi_value cls;
  napi_value prototype;
  napi_status s = napi_define_class(env, "NativeDocument", NAPI_AUTO_LENGTH, construct, nullptr, 0, nullptr, &cls);
  if (s == napi_ok) s = napi_get_named_property(env, cls, "prototype", &prototype);
  if (s == napi_ok) s = napi_define_properties(env, prototype, properties.size(), properties.data());
  if (!ok(env, s, failed)) return nullptr;
  auto* env_data = new EnvironmentData;
  s = napi_create_reference(env, cls, 1, &env_data->constructor);
  if (s != napi_ok) {
    delete env_data;
    return fail(env, s, failed);
  }
  s = napi_set_instance_data(env, env_data, finalize_environment, nullptr);
  if (s != napi_ok) {
    napi_delete_reference(env, env_data->constructor);
    delete env_data;
    return fail(env, s, failed);
  }
  s = make_list_builders(env, *env_data);
  if (s == napi_ok) s = napi_set_named_property(env, exports, "NativeDocument", cls);
  if (!ok(env, s, failed)) return nullptr;
  for (const ExportedFunction& f : exported_functions()) {
    napi_value fn;
    s = napi_create_function(env, f.js_name, NAPI_AUTO_LENGTH, f.callback, nullptr, &fn);
    if (s == napi_ok) s = napi_set_named_property(env, exports, f.js_name, fn);
    if (!ok(env, s, f.registration_failure)) return nullptr;
  }
  s = export_document_parser(env, exports);
  return ok(env, s, "Failed to register class `NativeDocumentParser`") ? exports : nullptr;
}

}  // namespace
}  // namespace nc::napi

NAPI_MODULE_INIT() { return nc::napi::init(env, exports); }

namespace nc::napi {

bool list_builders(napi_env env, ListBuilders& out) {
  EnvironmentData* env_data = nullptr;
  if (napi_get_instance_data(env, reinterpret_cast<void**>(&env_data)) == napi_ok && env_data &&
      napi_get_reference_value(env, env_data->bare_array, &out.bare_array) == napi_ok && out.bare_array &&
      napi_get_reference_value(env, env_data->finish_array, &out.finish_array) == napi_ok && out.finish_array &&
      napi_get_reference_value(env, env_data->list_from_numbers, &out.from_numbers) == napi_ok && out.from_numbers)
    return true;
  throw_error(env, JsError{"GenericFailure", "Failed to create an array"});
  return false;
}

napi_value node_list_to_js(napi_env env, const std::vector<NodeId>& list) {
  if (list.size() <= list_by_definition) return element_list_to_js(env, list);
  ListBuilders b;
  if (!list_builders(env, b)) return nullptr;
  void* data = nullptr;
  napi_value buffer, args[2], undefined, result;
  napi_status s = napi_create_arraybuffer(env, list.size() * sizeof(double), &data, &buffer);
  if (!ok(env, s, "Failed to create an array")) return nullptr;
  auto* out = static_cast<double*>(data);
  for (std::size_t i = 0; i < list.size(); ++i) out[i] = static_cast<double>(node_number(list[i]));
  s = napi_create_typedarray(env, napi_float64_array, list.size(), buffer, 0, &args[0]);
  if (s == napi_ok) s = napi_create_uint32(env, static_cast<std::uint32_t>(list.size()), &args[1]);
  if (s == napi_ok) s = napi_get_undefined(env, &undefined);
  if (s == napi_ok) s = napi_call_function(env, undefined, b.from_numbers, 2, args, &result);
  return ok(env, s, "Failed to create an array") ? result : nullptr;
}

}  // namespace nc::napi
