// A stand-in for the keyring helper that answers the first request ("absent", with its id) and
// then reads on without answering, and does not end when its input does: a helper that hangs
// in the middle of a burst.

#include "../src/secure_store_process/secure_store_protocol.h"

#include <unistd.h>

#include <string>

namespace protocol = platform::secure_store_protocol;

int main() {
  protocol::MessageReader requests(protocol::requestFields);
  bool answered = false;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    requests.append(std::string_view(chunk, std::size_t(got)));
    while (auto request = requests.next()) {
      if (!answered) {
        const std::string reply = protocol::encodeMessage({protocol::kAbsent, (*request)[1]});
        if (::write(STDOUT_FILENO, reply.data(), reply.size()) != ssize_t(reply.size())) {
          return 1;
        }
        answered = true;
      }
    }
  }
  for (;;) {
    ::pause();
  }
}
