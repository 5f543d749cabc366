/*
 * Hides a payload behind a lead-in of random length, XORs the whole block with a repeating key,
 * and reverses both steps. The lead-in carries its own length in its first byte and half of it in
 * its last, which lets decryption find the payload and reject a block that does not match. The
 * overloads without a key pass the channel's key to the general routines.
 */
#include "channel/scrambler.h"

#include <cstdlib>

#include "channel/channel_key.h"

namespace orv {

namespace {

// The largest value 8 + r % 8 can give. It sizes lead_in, so a wider range below needs a larger
// value here.
constexpr uint32_t kMaxLeadIn = 15;

uint32_t ChooseLeadInLength(uint32_t n) {
  const uint32_t r = static_cast<uint32_t>(std::rand());
  if (n < 16) return 3 + r % 3;
  if (n < 64) return 6 + r % 4;
  return 8 + r % 8;
}

}  // namespace

bool EncryptBuffer(const uint8_t* in, uint32_t in_length, const uint8_t* key,
                   uint32_t key_length, uint8_t* out, uint32_t* out_length) {
  if (in == nullptr || key == nullptr || key_length == 0 ||
      out_length == nullptr) {
    return false;
  }
  if (in_length == 0) return true;

  const uint32_t lead = ChooseLeadInLength(in_length);
  uint8_t lead_in[kMaxLeadIn];
  for (uint32_t i = 0; i < lead; ++i) {
    lead_in[i] = static_cast<uint8_t>(std::rand());
  }
  // Set after the filler loop, which would overwrite them. A lead-in of 7 starts with 7 and ends
  // with 3.
  lead_in[0] = static_cast<uint8_t>(lead);
  lead_in[lead - 1] = static_cast<uint8_t>(lead >> 1);

  // Summed in 64 bits so that a huge input cannot wrap to a small number and pass the capacity
  // check.
  const uint64_t needed = static_cast<uint64_t>(lead) + in_length;
  // The next call draws a new lead-in, so the answer must cover the longest one: 100 plain bytes
  // answer 116, though 115 is the most needed.
  if (out == nullptr || *out_length < needed) {
    // n + 16 would not fit a u32 for the largest inputs; no caller gets there.
    *out_length = in_length > UINT32_MAX - 16 ? UINT32_MAX : in_length + 16;
    return true;
  }
  uint32_t k = 0;
  for (uint32_t m = 0; m < lead; ++m) {
    out[m] = lead_in[m] ^ key[k];
    if (++k == key_length) k = 0;
  }
  for (uint32_t i = 0; i < in_length; ++i) {
    out[lead + i] = in[i] ^ key[k];
    if (++k == key_length) k = 0;
  }
  *out_length = static_cast<uint32_t>(needed);
  return true;
}

bool DecryptBuffer(const uint8_t* in, uint32_t in_length, const uint8_t* key,
                   uint32_t key_length, uint8_t* out, uint32_t* out_length) {
  if (in == nullptr || key == nullptr || key_length == 0 ||
      out_length == nullptr) {
    return false;
  }
  if (in_length <= 1) return true;

  const uint32_t lead = in[0] ^ key[0];
  // The upper bound keeps the check byte's index inside the block. A lead-in that fills the block
  // is accepted and leaves no plain bytes.
  if (lead == 0 || lead > in_length) return false;
  const uint32_t check = in[lead - 1] ^ key[(lead - 1) % key_length];
  if (check != (lead >> 1)) return false;

  const uint32_t plain = in_length - lead;
  if (out == nullptr || *out_length < plain) {
    *out_length = plain;
    return true;
  }
  // Resumes the key where the lead-in left it: with a 14-byte key and a lead-in of 15, the payload
  // starts at key index 1.
  uint32_t k = lead % key_length;
  for (uint32_t i = lead; i < in_length; ++i) {
    out[i - lead] = in[i] ^ key[k];
    if (++k == key_length) k = 0;
  }
  *out_length = plain;
  return true;
}

bool EncryptBuffer(const uint8_t* in, uint32_t in_length, uint8_t* out,
                   uint32_t* out_length) {
  return EncryptBuffer(in, in_length, ChannelKey, kChannelKeyLength, out,
                       out_length);
}

bool DecryptBuffer(const uint8_t* in, uint32_t in_length, uint8_t* out,
                   uint32_t* out_length) {
  return DecryptBuffer(in, in_length, ChannelKey, kChannelKeyLength, out,
                       out_length);
}

}  // namespace orv
