#pragma once

#include "zorpa_utils/bloc_base.h"
#include "zorpa_utils/bloc_definer.h"

#include <QWidget>

#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>

namespace zorpa_utils {

// Thrown by BlocProvider::of when no provider of the requested type is above the context. Its
// what() is the full message naming the type.
class BlocProviderNotFound : public std::logic_error {
public:
  explicit BlocProviderNotFound(std::string_view typeName);
  static std::string messageFor(std::string_view typeName);
};

// A node of the view tree that provides one component under its declared type to every view
// below it. It shows `child` filling it (zero margins) and owns it. Main thread only.
class BlocProvider : public QWidget {
  Q_OBJECT
public:
  // Provides `definer`'s component above `child` (which may be null, and set later with
  // setChild).
  BlocProvider(AnyBlocDefiner definer, QWidget *child = nullptr, QWidget *parent = nullptr);
  ~BlocProvider() override;

  // The component of the nearest ancestor of `context` (context itself not included) that
  // provides exactly `T`. A provider of a sub- or supertype of T does not match. Registers no
  // dependency. Throws BlocProviderNotFound when there is none.
  template <typename T = BlocBase> static T &of(const QWidget *context) {
    static_assert(kIsBlocType<T>, "a component derives from BlocBase and declares ZORPA_BLOC");
    const BlocProvider *provider = findProvider(context, typeid(T));
    if (provider == nullptr) {
      throw BlocProviderNotFound(T::kBlocTypeName);
    }
    return *static_cast<T *>(provider->definer_.instance());
  }

  // Like `of`, but nullptr instead of throwing.
  template <typename T = BlocBase> static T *maybeOf(const QWidget *context) {
    static_assert(kIsBlocType<T>, "a component derives from BlocBase and declares ZORPA_BLOC");
    const BlocProvider *provider = findProvider(context, typeid(T));
    return provider == nullptr ? nullptr : static_cast<T *>(provider->definer_.instance());
  }

  // Whether views below must be told that this provider replaced `oldProvider`: true exactly
  // when the two do not hold the same instance.
  bool updateShouldNotify(const BlocProvider &oldProvider) const;

  std::type_index declaredType() const { return definer_.type(); }
  std::string_view declaredTypeName() const { return definer_.typeName(); }
  void *blocInstance() const { return definer_.instance(); }

  QWidget *child() const { return child_; }
  // Replaces the child; the previous one is deleted.
  void setChild(QWidget *child);

private:
  static const BlocProvider *findProvider(const QWidget *context, std::type_index type);

  AnyBlocDefiner definer_;
  QWidget *child_ = nullptr;
};

} // namespace zorpa_utils

// Declares, inside the public part of component class `Type`, its readable name and its static
// `of(context)`, which finds the nearest provider of exactly `Type` above `context`.
//   class DictationBloc : public zorpa_utils::BlocBase {
//   public:
//     ZORPA_BLOC(DictationBloc)
//     ...
#define ZORPA_BLOC(Type)                                                                           \
  static constexpr std::string_view kBlocTypeName = #Type;                                         \
  static Type &of(const QWidget *context) {                                                        \
    return ::zorpa_utils::BlocProvider::of<Type>(context);                                         \
  }
