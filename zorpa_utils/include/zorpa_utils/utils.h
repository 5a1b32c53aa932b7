#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace zorpa_utils {

namespace detail {
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

struct Utils {
  // Empty when `value` is empty, else f(*value). When f itself returns an optional, that optional
  // is returned as it is (no optional of an optional).
  template <typename T, typename F> static auto ifNotNull(const std::optional<T> &value, F &&f) {
    using R = std::invoke_result_t<F, const T &>;
    if constexpr (detail::IsOptional<R>::value) {
      return value ? std::forward<F>(f)(*value) : R{};
    } else {
      return value ? std::optional<R>(std::forward<F>(f)(*value)) : std::optional<R>{};
    }
  }

  // The same for a pointer that may be null.
  template <typename T, typename F> static auto ifNotNull(T *value, F &&f) {
    using R = std::invoke_result_t<F, T &>;
    if constexpr (detail::IsOptional<R>::value) {
      return value ? std::forward<F>(f)(*value) : R{};
    } else {
      return value ? std::optional<R>(std::forward<F>(f)(*value)) : std::optional<R>{};
    }
  }
};

} // namespace zorpa_utils
