// The buffers over a document's slot and element tables (see views.h).
#include "lib/views.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "document/store_internals.h"
#include "lib/convert.h"
#include "lib/instance.h"
#include "lib/invoke.h"
#include "lib/native_document.h"

namespace nc::napi {
namespace {

// JavaScript reads a slot as six Int32 words: the five links (-1 for none), then the
// payload in the low 29 bits and the kind in the top 3. An element record is three
// words, the name id first.
static_assert(sizeof(NodeSlot) == 6 * sizeof(std::int32_t));
static_assert(sizeof(ElementRecord) == 3 * sizeof(std::int32_t) && offsetof(ElementRecord, name) == 0);
static_assert(no_slot == std::numeric_limits<std::uint32_t>::max(), "none reads as -1");

// Links and counts must read as non-negative Int32 values.
constexpr std::size_t max_view_slots = std::numeric_limits<std::int32_t>::max();

bool views_turned_off() {
  const char* setting = std::getenv("NATIVE_CORE_TREE_VIEWS");
  return setting != nullptr && std::strcmp(setting, "0") == 0;
}

// Views are handed out only where the runtime both makes external buffers and detaches
// them: without the detach, a view could outlive the memory it shows. Tried once per
// environment on a buffer of our own.
bool external_buffers_work(napi_env env) {
  using Support = EnvironmentData::ExternalBuffers;
  EnvironmentData* env_data = nullptr;
  if (napi_get_instance_data(env, reinterpret_cast<void**>(&env_data)) != napi_ok || env_data == nullptr) return false;
  if (env_data->external_buffers == Support::Unknown) {
    thread_local std::int32_t probe = 0;
    napi_value buffer;
    bool detached = false;
    const bool works =
        napi_create_external_arraybuffer(env, &probe, sizeof probe, nullptr, nullptr, &buffer) == napi_ok &&
        napi_detach_arraybuffer(env, buffer) == napi_ok &&
        napi_is_detached_arraybuffer(env, buffer, &detached) == napi_ok && detached;
    env_data->external_buffers = works ? Support::Work : Support::Refused;
  }
  return env_data->external_buffers == Support::Work;
}

void detach(napi_env env, napi_ref& ref) {
  if (ref == nullptr) return;
  napi_value view = nullptr;
  napi_value buffer = nullptr;
  if (napi_get_reference_value(env, ref, &view) == napi_ok && view != nullptr &&
      napi_get_typedarray_info(env, view, nullptr, nullptr, nullptr, &buffer, nullptr) == napi_ok)
    NC_CHECK(napi_detach_arraybuffer(env, buffer) == napi_ok, "a tree view could not be detached");
  napi_delete_reference(env, ref);
  ref = nullptr;
}

// An Int32Array over `bytes` of native memory, weakly referenced by `ref`.
napi_status external_view(napi_env env, const void* data, std::size_t bytes, napi_ref& ref, napi_value& out) {
  napi_value buffer;
  napi_status s;
  if (data == nullptr || bytes == 0) {
    void* ignored;
    s = napi_create_arraybuffer(env, 0, &ignored, &buffer);
    bytes = 0;
  } else {
    // The store owns the memory; the buffer is detached before it is given back.
    s = napi_create_external_arraybuffer(env, const_cast<void*>(data), bytes, nullptr, nullptr, &buffer);
  }
  if (s == napi_ok) s = napi_create_typedarray(env, napi_int32_array, bytes / 4, buffer, 0, &out);
  if (s == napi_ok) s = napi_create_reference(env, out, 0, &ref);
  return s;
}

// The set handed out before, while all three arrays are alive; false otherwise.
bool live_set(napi_env env, const TreeViews& v, napi_value (&out)[3]) {
  const napi_ref refs[3] = {v.header, v.slots, v.elements};
  for (int i = 0; i < 3; ++i) {
    out[i] = nullptr;
    if (refs[i] == nullptr || napi_get_reference_value(env, refs[i], &out[i]) != napi_ok || out[i] == nullptr)
      return false;
  }
  return true;
}

bool tables_moved(const TreeViews& v, const DocumentStore& store) {
  const auto slots = StoreInternals::slot_storage(store);
  const auto elements = StoreInternals::element_storage(store);
  return slots.data() != v.slots_data || slots.size() != v.slots_capacity || elements.data() != v.elements_data ||
         elements.size() != v.elements_capacity;
}

}  // namespace

void release_views(napi_env env, NativeDocument& doc) {
  TreeViews& v = doc.views;
  detach(env, v.header);
  detach(env, v.slots);
  detach(env, v.elements);
  v.slots_data = v.elements_data = nullptr;
  v.slots_capacity = v.elements_capacity = 0;
}

void sync_views(napi_env env, NativeDocument& doc) {
  TreeViews& v = doc.views;
  if (v.header == nullptr) return;
  if (tables_moved(v, doc.store) || doc.store.slot_count() > max_view_slots) {
    release_views(env, doc);
    return;
  }
  v.header_word = static_cast<std::int32_t>(doc.store.slot_count());
}

static napi_value tree_view_buffers_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1];
  napi_status s = napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  if (s != napi_ok) return fail(env, s, "Failed to read the call's arguments");
  NativeDocument* doc = unwrap_document(env, argv[0]);
  if (!doc) return nullptr;
  if (views_turned_off() || StoreInternals::slot_storage(doc->store).size() > max_view_slots ||
      !external_buffers_work(env))
    return js_null(env);
  // One set at a time, shared by whoever asks: a set is replaced only once detached
  // (or collected), so two readers of one document never take turns replacing it.
  TreeViews& v = doc->views;
  napi_value set[3];
  if (!live_set(env, v, set)) {
    release_views(env, *doc);
    const auto slots = StoreInternals::slot_storage(doc->store);
    const auto elements = StoreInternals::element_storage(doc->store);
    s = external_view(env, &v.header_word, sizeof v.header_word, v.header, set[0]);
    if (s == napi_ok) s = external_view(env, slots.data(), slots.size_bytes(), v.slots, set[1]);
    if (s == napi_ok) s = external_view(env, elements.data(), elements.size_bytes(), v.elements, set[2]);
    if (s != napi_ok) {
      // Whatever the cause (NoExternalBuffersAllowed among them), the reads go to the methods.
      release_views(env, *doc);
      bool pending = false;
      if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
        napi_value ignored;
        napi_get_and_clear_last_exception(env, &ignored);
      }
      return js_null(env);
    }
    v.slots_data = slots.data();
    v.slots_capacity = slots.size();
    v.elements_data = elements.data();
    v.elements_capacity = elements.size();
    v.header_word = static_cast<std::int32_t>(doc->store.slot_count());
  }
  // make_list: no element assignment a setter on Array.prototype could catch.
  return make_list(env, 3, [&](std::size_t i) { return set[i]; });
}
napi_value tree_view_buffers(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<tree_view_buffers_steps>(env, info);
}

}  // namespace nc::napi
