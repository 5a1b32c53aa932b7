/*
 * Stores passwords as salted SHA-256 digests. passwordHash draws a 16-byte random salt and writes
 * it in hex before a colon, followed by the hex digest of salt plus password. passwordMatches
 * splits a stored value at its first colon, decodes the salt and recomputes the digest to compare.
 */
#include "dev_backend/accounts.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace dev_backend {

namespace {

QByteArray saltedDigest(const QByteArray &salt, const std::string &password) {
  return QCryptographicHash::hash(salt + QByteArray::fromStdString(password),
                                  QCryptographicHash::Sha256)
      .toHex();
}

} // namespace

std::string passwordHash(const std::string &password) {
  // 16 bytes are filled as four 32-bit words, because fillRange writes quint32 values.
  QByteArray salt(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                        salt.size() / sizeof(quint32));
  return (salt.toHex() + ':' + saltedDigest(salt, password)).toStdString();
}

bool passwordMatches(const std::string &hash, const std::string &password) {
  const auto colon = hash.find(':');
  // A value without a colon cannot be a passwordHash result, so it matches no password.
  if (colon == std::string::npos) {
    return false;
  }
  const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(hash.substr(0, colon)));
  return saltedDigest(salt, password).toStdString() == hash.substr(colon + 1);
}

} // namespace dev_backend
