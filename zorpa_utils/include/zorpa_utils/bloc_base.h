#pragma once

#include <string_view>
#include <type_traits>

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
// (A constexpr trait rather than a concept: Qt's moc reads these headers and cannot parse
// concepts.)
template <typename T, typename = void> struct IsBlocType : std::false_type {};
template <typename T>
struct IsBlocType<T, std::void_t<decltype(std::string_view(T::kBlocTypeName))>>
    : std::bool_constant<std::is_base_of_v<BlocBase, T>> {};
template <typename T> inline constexpr bool kIsBlocType = IsBlocType<T>::value;

} // namespace zorpa_utils
