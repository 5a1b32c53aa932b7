#pragma once

#include <concepts>
#include <string_view>

class QWidget;

namespace zorpa_utils {

// Base type of every business-logic component ("bloc"). Components are plain objects owned by
// the core that creates them; they have no disposal step.
class BlocBase {
public:
  static constexpr std::string_view kBlocTypeName = "BlocBase";
  virtual ~BlocBase() = default;
};

// A component type: derives from BlocBase and names itself with a readable `kBlocTypeName`
// (used in provider errors; declare it with ZORPA_BLOC from bloc_provider.h).
template <typename T>
concept BlocType = std::derived_from<T, BlocBase> && requires {
  { T::kBlocTypeName } -> std::convertible_to<std::string_view>;
};

} // namespace zorpa_utils
