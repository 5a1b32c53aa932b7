#pragma once

#include "lorvo_server/json_fields.h"

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace lorvo_server {

// A model that can be read from a JSON object by a factory: it names itself for messages.
template <typename T>
concept JsonModel = requires {
  { T::typeName } -> std::convertible_to<std::string_view>;
};

// Turns decoded JSON into the type a call expects, building models through the client's factory
// table (`generatedMapping`). Each client has its own decoder; its request methods add the
// factory of their response model before they send.
class CustomJsonDecoder {
public:
  template <JsonModel T> void addFactory(std::function<T(const ParsedJson &)> factory) {
    if (generatedMapping_.contains(std::type_index(typeid(T)))) {
      return;
    }
    generatedMapping_.emplace(std::type_index(typeid(T)),
                              [factory = std::move(factory)](const ParsedJson &json) -> std::any {
                                return factory(json);
                              });
  }
  template <JsonModel T> bool hasFactory() const {
    return generatedMapping_.contains(std::type_index(typeid(T)));
  }
  std::size_t factoryCount() const { return generatedMapping_.size(); }

  // Decodes `value` for T. Lists decode every element that is not null; `ParsedJson` is returned
  // unchanged; plain values must already have T's JSON type; models need a JSON object and a
  // factory. Throws ModelFormatError for a value of another shape, and the factory message
  // (a std::runtime_error) when T has no factory.
  template <typename T> T decode(const ParsedJson &value) const {
    if constexpr (std::is_same_v<T, ParsedJson>) {
      return value;
    } else if constexpr (IsVector<T>::value) {
      using Element = typename T::value_type;
      if (!value.is_array()) {
        throw ModelFormatError(std::string("Expected a JSON array, got ") + value.type_name());
      }
      T list;
      for (const ParsedJson &element : value) {
        if (!element.is_null()) {
          list.push_back(decode<Element>(element));
        }
      }
      return list;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean()) {
        throw ModelFormatError(std::string("Expected a JSON boolean, got ") + value.type_name());
      }
      return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) {
        throw ModelFormatError(std::string("Expected a JSON string, got ") + value.type_name());
      }
      return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, double>) {
      if (!value.is_number()) {
        throw ModelFormatError(std::string("Expected a JSON number, got ") + value.type_name());
      }
      return value.get<double>();
    } else {
      static_assert(JsonModel<T>,
                    "decode supports ParsedJson, lists, bool, string, double and models");
      json_fields::requireObject(value, T::typeName);
      const auto it = generatedMapping_.find(std::type_index(typeid(T)));
      if (it == generatedMapping_.end()) {
        throw std::runtime_error(missingFactoryMessage(T::typeName));
      }
      return std::any_cast<T>(it->second(value));
    }
  }

  static std::string missingFactoryMessage(std::string_view typeName);

private:
  template <typename> struct IsVector : std::false_type {};
  template <typename E, typename A> struct IsVector<std::vector<E, A>> : std::true_type {};

  std::map<std::type_index, std::function<std::any(const ParsedJson &)>> generatedMapping_;
};

} // namespace lorvo_server
