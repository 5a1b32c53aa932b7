#pragma once

#include <chrono>
#include <string>

namespace dev_backend {

struct Account {
  std::string id;
  std::string email;
  std::string name;
  // "<salt>:<SHA-256 of salt and password>", both in hex (see passwordHash).
  std::string passwordHash;
  bool useRecordingsForTraining = false;
  std::string createdAt;
};

struct Session {
  std::string id;
  std::string token;
  std::string accountId;
  std::chrono::system_clock::time_point expiresAt;
  // Set by expireSession: the token no longer opens endpoints, but the session can be renewed.
  bool expired = false;
};

// The stored form of `password` with a new random salt; the password itself is kept nowhere.
std::string passwordHash(const std::string &password);
// True when `password` is the one `hash` (a passwordHash result) was made of.
bool passwordMatches(const std::string &hash, const std::string &password);

} // namespace dev_backend
