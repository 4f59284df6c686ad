#pragma once

#include "BoundProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace nvclass::test {

// A user-mode PulseAudio of the test's own, in its XDG_RUNTIME_DIR, with a
// null sink "test_sink" (the default output) and a null source "test_mic"
// (the default input). Start it before anything asks for audio devices.
// Ends with the object.
class SoundServer
{
public:
    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // True once the server answers.
    bool Start();
    // What `pactl args` prints; empty when it failed.
    static QString Pactl(const QStringList& args);
    // The sink a program's sound plays on, by the program's process id;
    // empty while it plays nothing.
    static QString SinkOfProgram(qint64 pid);

private:
    BoundProcess m_server;
};

} // namespace nvclass::test
