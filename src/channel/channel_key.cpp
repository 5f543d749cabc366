#include "channel/channel_key.h"

const uint8_t ChannelKey[kChannelKeyLength] = {'O', 'R', 'V', '-', 'C', 'H', 'A',
                                               'N', 'N', 'E', 'L', '-', 'K', '1'};
