// Loaded into a test's own media server only: its ICE agent skips every
// interface flagged loopback before it looks at the list of interfaces it
// was told to use, so a test that stays on 127.0.0.1 would find no
// candidate. This clears the flag on every interface the server lists.
#include <dlfcn.h>
#include <ifaddrs.h>
#include <net/if.h>

extern "C" int getifaddrs(struct ifaddrs** list)
{
    using Real = int (*)(struct ifaddrs**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getifaddrs"));
    const int result = real(list);
    if (result == 0) {
        for (struct ifaddrs* entry = *list; entry; entry = entry->ifa_next)
            entry->ifa_flags &= ~unsigned(IFF_LOOPBACK);
    }
    return result;
}
