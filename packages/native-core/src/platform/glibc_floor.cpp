// Linked into the prebuilt Linux binaries only (NC_GLIBC_FLOOR): lets a binary built against
// a new glibc load on glibc 2.28. The static libstdc++ and our own objects reference a few
// functions at the versions of the build machine's glibc (2.34 for those that moved from
// libpthread and libdl into libc, 2.36 for arc4random). The linker's --wrap sends every such
// reference here, and these call the versions that every glibc of the architecture has.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#if defined(__x86_64__)
#define NC_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define NC_GLIBC_BASE "GLIBC_2.17"
#else
#error "NC_GLIBC_FLOOR: no base glibc version known for this architecture"
#endif

#define NC_BASE_VERSION(sym) __asm__(".symver nc_base_" #sym "," #sym "@" NC_GLIBC_BASE)

extern "C" {

// libstdc++ reads this to skip atomic reference counts in single-threaded programs; 0 keeps
// them atomic, which a Node process (always multi-threaded) needs anyway. Defining it here
// means no reference to glibc's (2.32 and later).
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;

int nc_base_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
int nc_base_pthread_join(pthread_t, void**);
int nc_base_pthread_detach(pthread_t);
int nc_base_pthread_mutex_trylock(pthread_mutex_t*);
void* nc_base_dlsym(void*, const char*);
int nc_base_pthread_once(pthread_once_t*, void (*)());
int nc_base_pthread_key_create(pthread_key_t*, void (*)(void*));
int nc_base_pthread_key_delete(pthread_key_t);
void* nc_base_pthread_getspecific(pthread_key_t);
int nc_base_pthread_setspecific(pthread_key_t, const void*);
NC_BASE_VERSION(pthread_create);
NC_BASE_VERSION(pthread_join);
NC_BASE_VERSION(pthread_detach);
NC_BASE_VERSION(pthread_mutex_trylock);
NC_BASE_VERSION(dlsym);
NC_BASE_VERSION(pthread_once);
NC_BASE_VERSION(pthread_key_create);
NC_BASE_VERSION(pthread_key_delete);
NC_BASE_VERSION(pthread_getspecific);
NC_BASE_VERSION(pthread_setspecific);

__attribute__((visibility("hidden"))) int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                                                                void* (*start)(void*), void* arg) {
  return nc_base_pthread_create(thread, attr, start, arg);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_join(pthread_t thread, void** result) {
  return nc_base_pthread_join(thread, result);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_detach(pthread_t thread) {
  return nc_base_pthread_detach(thread);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_mutex_trylock(pthread_mutex_t* mutex) {
  return nc_base_pthread_mutex_trylock(mutex);
}
__attribute__((visibility("hidden"))) void* __wrap_dlsym(void* handle, const char* name) {
  return nc_base_dlsym(handle, name);
}
// std::call_once and the thread-specific data of the static libstdc++.
__attribute__((visibility("hidden"))) int __wrap_pthread_once(pthread_once_t* once, void (*init)()) {
  return nc_base_pthread_once(once, init);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  return nc_base_pthread_key_create(key, destructor);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_key_delete(pthread_key_t key) {
  return nc_base_pthread_key_delete(key);
}
__attribute__((visibility("hidden"))) void* __wrap_pthread_getspecific(pthread_key_t key) {
  return nc_base_pthread_getspecific(key);
}
__attribute__((visibility("hidden"))) int __wrap_pthread_setspecific(pthread_key_t key, const void* value) {
  return nc_base_pthread_setspecific(key, value);
}

// std::random_device's default source (referenced by libstdc++.a, unused by the add-on);
// getrandom is glibc 2.25. Like glibc's own, it cannot fail: without entropy it aborts.
__attribute__((visibility("hidden"))) uint32_t __wrap_arc4random() {
  uint32_t value;
  auto* out = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof value) {
    ssize_t n = getrandom(out + got, sizeof value - got, 0);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (errno != EINTR) {
      std::abort();
    }
  }
  return value;
}

}  // extern "C"
