/*
 * Maps each LoginError alternative to the German text the login pages show.
 */
#include "zorpa_auth/login_result.h"

namespace zorpa_auth {

namespace {
// Overloaded merges the lambdas into one visitor; the deduction guide lets it be built from them
// without naming their types.
template <typename... F> struct Overloaded : F... { using F::operator()...; };
template <typename... F> Overloaded(F...) -> Overloaded<F...>;
} // namespace

std::string loginErrorToString(const LoginError &error) {
  // std::visit needs a lambda for every alternative, so a new LoginError kind does not compile
  // until it gets a text; each lambda returns std::string, giving one result type.
  return std::visit(Overloaded{
                        [](const UnknownLoginError &unknown) {
                          // Message "x" and code "y" give "Unbekannter Fehler: x (Code: y)".
                          return "Unbekannter Fehler: " + unknown.message +
                                 " (Code: " + unknown.code + ")";
                        },
                        [](const PasswordTooShortLoginError &) {
                          return std::string(
                              "Dein Passwort ist zu kurz. Es muss mindestens 8 Zeichen lang sein.");
                        },
                        [](const EmptyEmailOrPasswordLoginError &) {
                          return std::string("E-Mail und Passwort dürfen nicht leer sein.");
                        },
                        [](const InvalidCredentialsLoginError &) {
                          return std::string("Deine E-Mail oder dein Passwort ist ungültig.");
                        },
                    },
                    error);
}

} // namespace zorpa_auth
