// What both systems' lists of addresses share.
#include "platform/interface_addresses.h"

bool listedIpv6Address(const unsigned char* bytes) {
    // The last byte is not looked at, so ::2 to ::ff are refused along with the two named below.
    bool zeroesBeforeTheLast = true;
    for (int i = 0; i < 15; ++i) zeroesBeforeTheLast = zeroesBeforeTheLast && bytes[i] == 0;
    if (zeroesBeforeTheLast) return false;                            // :: and ::1
    if (bytes[0] == 0xFF) return false;                               // multicast
    // The mask keeps the top two bits: fe80 to febf match here, fec0 to feff on the next line.
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) return false;  // link-local fe80::/10
    if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0xC0) return false;  // site-local fec0::/10
    bool mapped = bytes[10] == 0xFF && bytes[11] == 0xFF;             // ::ffff:a.b.c.d
    for (int i = 0; i < 10; ++i) mapped = mapped && bytes[i] == 0;
    return !mapped;
}
