// A client sharing a window with the computer's sound, as far as the sound
// server sees it: takes the other programs' sound apart from its own, prints
// the source to take it from, and runs until it is ended.
//
//   nvclass-soundroutehelper

#include "platform/janus/ShareSoundRoute.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ShareSoundRoute route;
    if (!route.Start())
        return 1;
    std::printf("%s\n", qPrintable(route.Source()));
    std::fflush(stdout);
    return app.exec();
}
