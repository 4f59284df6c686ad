#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <initializer_list>

// Runs this program again for every pair of a load and a side, one after
// another, each in a process of its own (so one's memory and threads do
// not weigh on the next), with its output on ours.
inline int RunEachInOwnProcess(const QStringList& loads, std::initializer_list<const char*> sides)
{
    for (const QString& load : loads) {
        for (const char* side : sides) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start(QCoreApplication::applicationFilePath(), { load, QString::fromLatin1(side) });
            run.waitForFinished(-1);
        }
    }
    return 0;
}
