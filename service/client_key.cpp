#include "client_key.h"

#include <cstdio>

namespace orv {

namespace {

// The finaliser of splitmix64: every input bit reaches every output bit.
uint64_t Mix(uint64_t value) {
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

// The length goes in first, so that ("ab", "c") and ("a", "bc") differ.
uint64_t Absorb(uint64_t state, const std::u16string& text) {
  state = Mix(state ^ text.size());
  for (char16_t unit : text) state = Mix(state ^ unit);
  return state;
}

uint64_t Lane(uint64_t seed, const std::u16string& name1, const std::u16string& name2) {
  return Mix(Absorb(Absorb(Mix(seed), name1), name2));
}

}  // namespace

std::string ClientKeyText(const ClientKeySecret& secret, const std::u16string& name1,
                          const std::u16string& name2) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llX%016llX",
                static_cast<unsigned long long>(Lane(secret.first, name1, name2)),
                static_cast<unsigned long long>(Lane(secret.second, name1, name2)));
  return text;
}

}  // namespace orv
