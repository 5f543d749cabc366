// The payload scrambler of the channel frame. A scrambled block is a lead-in
// of L bytes (byte 0 = L, byte L-1 = L >> 1, random filler between) followed by
// the plain bytes, all XORed with the key, the key index running on from the
// lead-in into the payload:
//   L in 3..5 for fewer than 16 plain bytes, 6..9 below 64, 8..15 from 64 on.
//
// Both routines take an in/out output length: the capacity in, the bytes
// written out. With a null output or too small a capacity they answer the
// needed size (EncryptBuffer: n + 16, an upper bound) and return true, so the
// caller must compare the answer with what it gave.
#pragma once

#include <cstdint>

namespace orv {

// False for a null input, a null key or an empty key. Zero plain bytes: true,
// output length untouched. Draws the lead-in from the C runtime's rand (the
// nodes seed it), even for a size query.
bool EncryptBuffer(const uint8_t* in, uint32_t in_length, const uint8_t* key,
                   uint32_t key_length, uint8_t* out, uint32_t* out_length);

// False for a null block, key or empty key, and for a block whose lead-in
// does not decode (length 0 or beyond the block, or a wrong check byte).
// One byte or none: true, output length untouched.
bool DecryptBuffer(const uint8_t* in, uint32_t in_length, const uint8_t* key,
                   uint32_t key_length, uint8_t* out, uint32_t* out_length);

// The same with ChannelKey.
bool EncryptBuffer(const uint8_t* in, uint32_t in_length, uint8_t* out,
                   uint32_t* out_length);
bool DecryptBuffer(const uint8_t* in, uint32_t in_length, uint8_t* out,
                   uint32_t* out_length);

}  // namespace orv
