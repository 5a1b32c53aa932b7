#pragma once

#include <string>
#include <variant>

namespace zorpa_auth {

// Why a sign-in or sign-up failed.
struct UnknownLoginError {
  std::string code;
  std::string message;
  bool operator==(const UnknownLoginError &) const = default;
};
struct PasswordTooShortLoginError {
  bool operator==(const PasswordTooShortLoginError &) const = default;
};
struct EmptyEmailOrPasswordLoginError {
  bool operator==(const EmptyEmailOrPasswordLoginError &) const = default;
};
struct InvalidCredentialsLoginError {
  bool operator==(const InvalidCredentialsLoginError &) const = default;
};

using LoginError = std::variant<UnknownLoginError, PasswordTooShortLoginError,
                                EmptyEmailOrPasswordLoginError, InvalidCredentialsLoginError>;

struct SuccessfulLoginResult {
  bool operator==(const SuccessfulLoginResult &) const = default;
};
struct FailedLoginResult {
  LoginError error;
  bool operator==(const FailedLoginResult &) const = default;
};

// The outcome of a sign-in or sign-up: service errors are results, not exceptions.
using LoginResult = std::variant<SuccessfulLoginResult, FailedLoginResult>;

// The German text the login pages show for `error` (UTF-8).
std::string loginErrorToString(const LoginError &error);

} // namespace zorpa_auth
