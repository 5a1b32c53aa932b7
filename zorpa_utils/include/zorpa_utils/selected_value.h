#pragma once

#include <QString>

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace zorpa_utils {

// An explicit choice that may itself be "none". A holder of std::optional<SelectedValue<T>> has
// three states: no SelectedValue (nothing chosen or loaded yet), SelectedValue with an empty
// value (explicitly none), SelectedValue with a value. Immutable.
template <typename T> class SelectedValue {
public:
  SelectedValue() = default;
  explicit SelectedValue(std::optional<T> value) : value_(std::move(value)) {}

  const std::optional<T> &value() const { return value_; }

  bool operator==(const SelectedValue &other) const { return value_ == other.value_; }

  std::size_t hash() const {
    if (!value_) {
      return 0;
    }
    return std::hash<T>{}(*value_);
  }

  // "SelectedValue(value: <value>)", with "null" for an empty value.
  std::string toString() const {
    return "SelectedValue(value: " + (value_ ? textOf(*value_) : std::string("null")) + ")";
  }

private:
  static std::string textOf(const T &value) {
    if constexpr (std::is_same_v<T, bool>) {
      return value ? "true" : "false";
    } else if constexpr (std::is_convertible_v<const T &, std::string>) {
      return std::string(value);
    } else if constexpr (std::is_same_v<T, QString>) {
      return value.toStdString();
    } else if constexpr (requires {
                           { value.toString() } -> std::convertible_to<std::string>;
                         }) {
      return value.toString();
    } else {
      std::ostringstream out;
      out << value;
      return out.str();
    }
  }

  std::optional<T> value_;
};

} // namespace zorpa_utils

template <typename T> struct std::hash<zorpa_utils::SelectedValue<T>> {
  std::size_t operator()(const zorpa_utils::SelectedValue<T> &value) const { return value.hash(); }
};
