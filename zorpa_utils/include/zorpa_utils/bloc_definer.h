#pragma once

#include "zorpa_utils/bloc_base.h"

#include <memory>
#include <string_view>
#include <typeindex>

namespace zorpa_utils {

// A component paired with the type it is provided under. The declared `T`, not the run-time type
// of the instance, is the lookup key: BlocDefiner<Base>(derived) is found by of<Base> only.
// The provider tree shares ownership of the instance, so a view never outlives its component.
template <typename T> struct BlocDefiner {
  static_assert(kIsBlocType<T>, "a component derives from BlocBase and declares ZORPA_BLOC");
  explicit BlocDefiner(std::shared_ptr<T> bloc) : bloc(std::move(bloc)) {}
  std::shared_ptr<T> bloc;
};

// A BlocDefiner with its type erased, for lists of definers of different types.
class AnyBlocDefiner {
public:
  template <typename T>
  AnyBlocDefiner(BlocDefiner<T> definer)
      : type_(typeid(T)), typeName_(T::kBlocTypeName), instance_(definer.bloc.get()),
        owner_(std::move(definer.bloc)) {}

  std::type_index type() const { return type_; }
  std::string_view typeName() const { return typeName_; }
  // The instance as a pointer to the declared type, erased.
  void *instance() const { return instance_; }
  const std::shared_ptr<void> &owner() const { return owner_; }

private:
  std::type_index type_;
  std::string_view typeName_;
  void *instance_;
  std::shared_ptr<void> owner_;
};

} // namespace zorpa_utils
