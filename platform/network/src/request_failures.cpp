/*
 * Builds the failure messages shown to users, in English or in German, chosen by a file-wide
 * setting that setNetworkLanguage changes. Each function formats both texts, and say returns the
 * one for the current language as a UTF-8 std::string. Messages about servers and connections end
 * with shared advice. Proxy messages also name the environment variable to check.
 */
#include "platform/network/request_failures.h"
#include "platform/network/network_language.h"

namespace platform {

namespace {

// Shared by every message function. It starts as English and is read each time a message is built,
// so a change affects only the messages built after it.
NetworkLanguage language = NetworkLanguage::english;

// Both texts are formatted on every call, and only one of them is kept.
std::string say(const QString &english, const QString &german) {
  return (language == NetworkLanguage::german ? german : english).toStdString();
}

// Prints the plain count of milliseconds, such as 30000, because the unit is already in the
// sentence.
QString number(std::chrono::milliseconds value) {
  return QString::number(value.count());
}

// Closing advice. The kCheckBoth pair also points at the server address, for failures that a wrong
// address can cause as well.
const QString kCheckConnectionEn = QStringLiteral("Check your internet connection.");
const QString kCheckConnectionDe = QStringLiteral("Prüfe die Internetverbindung.");
const QString kCheckBothEn =
    QStringLiteral("Check your internet connection and the server address.");
const QString kCheckBothDe = QStringLiteral("Prüfe die Internetverbindung und die Serveradresse.");

} // namespace

void setNetworkLanguage(QStringView languageCode) {
  // Only exactly "de" selects German. "DE", "de-AT" and an empty code all fall back to English.
  language = languageCode == u"de" ? NetworkLanguage::german : NetworkLanguage::english;
}

NetworkLanguage networkLanguage() {
  return language;
}

// Reports the idle timeout. A timeout of 1500 ms gives "Request timed out after 1500 ms", and the
// German text says nothing arrived for that long.
std::string idleTimeoutFailure(std::chrono::milliseconds timeout) {
  return say(QStringLiteral("Request timed out after %1 ms").arg(number(timeout)),
             QStringLiteral("Zeitüberschreitung: %1 ms lang kam nichts an").arg(number(timeout)));
}

// Reports the overall deadline, unlike the idle timeout above.
std::string deadlineFailure(std::chrono::milliseconds deadline) {
  return say(
      QStringLiteral("Request did not finish within %1 ms").arg(number(deadline)),
      QStringLiteral("Die Anfrage wurde nicht innerhalb von %1 ms fertig").arg(number(deadline)));
}

std::string replyTooLargeFailure() {
  return say(QStringLiteral("Reply too large"), QStringLiteral("Antwort zu groß"));
}

// Names the head of the reply, as against the whole reply in replyTooLargeFailure.
std::string replyHeadTooLargeFailure() {
  return say(QStringLiteral("Reply head too large"), QStringLiteral("Kopf der Antwort zu groß"));
}

// Used when the connection closed before any reply, while cutShortFailure covers a close partway
// through one.
std::string closedUnansweredFailure() {
  return say(QStringLiteral("Connection closed before a reply arrived"),
             QStringLiteral("Die Verbindung wurde geschlossen, bevor eine Antwort kam"));
}

std::string cutShortFailure() {
  return say(QStringLiteral("Connection closed before the whole reply arrived"),
             QStringLiteral("Die Verbindung wurde geschlossen, bevor die ganze Antwort kam"));
}

// what is appended after the prefix is chosen, so it stays in whatever language it was given in.
std::string malformedReplyFailure(const std::string &what) {
  return say(QStringLiteral("Malformed reply: "), QStringLiteral("Fehlerhafte Antwort: ")) + what;
}

// Used by sendFollowingRedirects when a Location does not resolve to an http or https address with
// a host.
std::string redirectNotFollowedFailure() {
  return say(QStringLiteral("Redirected to an address that is not followed"),
             QStringLiteral("Weitergeleitet an eine Adresse, der nicht gefolgt wird"));
}

std::string tooManyRedirectsFailure() {
  return say(QStringLiteral("Too many redirects"), QStringLiteral("Zu viele Weiterleitungen"));
}

std::string redirectElsewhereFailure() {
  return say(QStringLiteral("Refused a redirect to another origin"),
             QStringLiteral("Weiterleitung an einen anderen Server abgelehnt"));
}

// A host that is not found may be a wrong address or a missing connection, so the message advises
// checking both.
std::string hostNotFoundFailure(const QString &host) {
  return say(QStringLiteral("Network error: the server %1 was not found. ").arg(host) +
                 kCheckBothEn,
             QStringLiteral("Netzwerkfehler: Der Server %1 wurde nicht gefunden. ").arg(host) +
                 kCheckBothDe);
}

std::string noConnectionFailure(const QString &server) {
  return say(QStringLiteral("Network error: no connection to %1. ").arg(server) + kCheckBothEn,
             QStringLiteral("Netzwerkfehler: Keine Verbindung zu %1. ").arg(server) + kCheckBothDe);
}

// A connection that was made and then broke off points only to the connection, so the address is
// not mentioned.
std::string connectionLostFailure(const QString &server) {
  return say(QStringLiteral("Network error: the connection to %1 broke off. ").arg(server) +
                 kCheckConnectionEn,
             QStringLiteral("Netzwerkfehler: Die Verbindung zu %1 brach ab. ").arg(server) +
                 kCheckConnectionDe);
}

// Advises checking only the server address, not the internet connection.
std::string untrustedCertificateFailure(const QString &host) {
  return say(QStringLiteral("Network error: the certificate of %1 is not trusted. Check the "
                            "server address.")
                 .arg(host),
             QStringLiteral("Netzwerkfehler: Dem Zertifikat von %1 wird nicht vertraut. Prüfe "
                            "die Serveradresse.")
                 .arg(host));
}

std::string secureConnectionFailure(const QString &host) {
  return say(QStringLiteral("Network error: no secure connection to %1. ").arg(host) + kCheckBothEn,
             QStringLiteral("Netzwerkfehler: Keine sichere Verbindung zu %1. ").arg(host) +
                 kCheckBothDe);
}

// detail is read as UTF-8 and put in parentheses. The two-argument arg fills %1 and %2 in one
// pass, so a % sign inside server or detail is not replaced again.
std::string requestFailedFailure(const QString &server, const std::string &detail) {
  const QString words = QString::fromStdString(detail);
  return say(QStringLiteral("Network error: the request to %1 failed (%2). ").arg(server, words) +
                 kCheckBothEn,
             QStringLiteral("Netzwerkfehler: Die Anfrage an %1 ist gescheitert (%2). ")
                     .arg(server, words) +
                 kCheckBothDe);
}

std::string proxyNotReachedFailure(const QString &proxy, const QString &variable) {
  return say(QStringLiteral("Network error: no connection to the proxy %1. Check your internet "
                            "connection and the proxy setting (%2).")
                 .arg(proxy, variable),
             QStringLiteral("Netzwerkfehler: Keine Verbindung zum Proxy %1. Prüfe die "
                            "Internetverbindung und die Proxy-Einstellung (%2).")
                 .arg(proxy, variable));
}

// credentialsGiven chooses between "refused its user name and password" and "asks for a user name
// and password".
std::string proxyWantsCredentialsFailure(const QString &proxy, const QString &variable,
                                         bool credentialsGiven) {
  if (credentialsGiven) {
    return say(QStringLiteral("Network error: the proxy %1 refused its user name and password. "
                              "Check the proxy setting (%2).")
                   .arg(proxy, variable),
               QStringLiteral("Netzwerkfehler: Der Proxy %1 hat Benutzername und Passwort "
                              "abgelehnt. Prüfe die Proxy-Einstellung (%2).")
                   .arg(proxy, variable));
  }
  return say(QStringLiteral("Network error: the proxy %1 asks for a user name and password. "
                            "Check the proxy setting (%2).")
                 .arg(proxy, variable),
             QStringLiteral("Netzwerkfehler: Der Proxy %1 verlangt Benutzername und Passwort. "
                            "Prüfe die Proxy-Einstellung (%2).")
                 .arg(proxy, variable));
}

// status is the HTTP code the proxy answered with, so 403 gives "(HTTP 403)". The four values fill
// %1 to %4 in one pass.
std::string proxyRefusedFailure(const QString &proxy, const QString &server,
                                const QString &variable, int status) {
  return say(QStringLiteral("Network error: the proxy %1 refused the connection to %2 (HTTP %3). "
                            "Check the proxy setting (%4).")
                 .arg(proxy, server, QString::number(status), variable),
             QStringLiteral("Netzwerkfehler: Der Proxy %1 hat die Verbindung zu %2 abgelehnt "
                            "(HTTP %3). Prüfe die Proxy-Einstellung (%4).")
                 .arg(proxy, server, QString::number(status), variable));
}

} // namespace platform
