/*
 * Holds the one volume layer in use as a bare pointer and falls back to a PulseSystemVolume, built
 * on first use, when none is set.
 */
#include "platform/SystemVolume.h"

#include "platform/PulseSystemVolume.h"

namespace {

SystemVolume* s_volume = nullptr;

SystemVolume& soundServer()
{
    static PulseSystemVolume volume;
    return volume;
}

} // namespace

SystemVolume::~SystemVolume()
{
    if (s_volume == this)
        s_volume = nullptr;
}

SystemVolume& SystemVolume::Instance()
{
    return s_volume ? *s_volume : soundServer();
}

void SystemVolume::SetInstance(SystemVolume* volume)
{
    s_volume = volume;
}
