/* Loaded into a test's own media server only: its ICE agent skips every
 * interface flagged loopback before it looks at the list of interfaces it
 * was told to use, so a test that stays on 127.0.0.1 would find no
 * candidate. This clears the flag on every interface the server lists. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>

int getifaddrs(struct ifaddrs** list)
{
    int (*real)(struct ifaddrs**) = (int (*)(struct ifaddrs**))dlsym(RTLD_NEXT, "getifaddrs");
    int result = real(list);
    if (result == 0) {
        for (struct ifaddrs* entry = *list; entry; entry = entry->ifa_next)
            entry->ifa_flags &= ~(unsigned)IFF_LOOPBACK;
    }
    return result;
}
