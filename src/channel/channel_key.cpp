/*
 * Defines the key bytes; the included extern declaration gives this const array external linkage.
 */
#include "channel/channel_key.h"

namespace orv {

const uint8_t ChannelKey[kChannelKeyLength] = {'O', 'R', 'V', '-', 'C', 'H', 'A',
                                               'N', 'N', 'E', 'L', '-', 'K', '1'};

}  // namespace orv
