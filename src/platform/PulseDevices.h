#pragma once

#include <QList>
#include <QString>

// The sound server's own devices, as it lists them: its sinks (speakers)
// and sources (microphones), each a monitor of a sink or not, and its
// defaults. Asking takes a round trip to the server: on a worker thread,
// or once at most on the GUI thread. Any thread.
struct PulseDevices
{
    struct Device
    {
        QString name; // the server's, as Qt Multimedia names the device too
        QString description; // what the server shows people
        bool monitor = false; // a sink's monitor: what the sink plays
    };

    QList<Device> sinks;
    QList<Device> sources;
    QString defaultSink;
    QString defaultSource;
    bool reached = false; // false without a sound server: nothing listed

    // Gives up after a couple of seconds of a server that does not answer.
    static PulseDevices List();
};
