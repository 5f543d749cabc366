// The per-account client key of the reference state service: 32 hexadecimal
// digits derived from the two account names under a secret that the service
// draws once at start. The same account gets the same key for the whole run;
// without the secret the key cannot be computed from the names alone.
// Platform-free.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

struct ClientKeySecret {
  uint64_t first = 0;
  uint64_t second = 0;
};

// Upper-case hexadecimal, always 32 digits.
std::string ClientKeyText(const ClientKeySecret& secret, const std::u16string& name1,
                          const std::u16string& name2);

}  // namespace orv
