// result.h: helpers for errors as values.
// NC_TRY unwraps a std::expected or returns its error from the enclosing function.
// NC_CHECK guards states no input can reach; it prints and aborts.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <utility>

#define NC_TRY(expr)                                                     \
  ({                                                                     \
    auto&& nc_try_result_ = (expr);                                      \
    if (!nc_try_result_) return std::unexpected(nc_try_result_.error()); \
    std::move(*nc_try_result_);                                          \
  })

#define NC_TRY_VOID(expr)                                                \
  do {                                                                   \
    auto&& nc_try_result_ = (expr);                                      \
    if (!nc_try_result_) return std::unexpected(nc_try_result_.error()); \
  } while (0)

namespace nc {
[[noreturn]] inline void fatal(const char* what) {
  std::fprintf(stderr, "native-core: fatal internal error: %s\n", what);
  std::fflush(stderr);
  std::abort();
}
}  // namespace nc

#define NC_CHECK(cond, what)        \
  do {                              \
    if (!(cond)) ::nc::fatal(what); \
  } while (0)
