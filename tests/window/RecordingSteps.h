#pragma once

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "window/toolbar/AudioRecordCloseDialog.h"
#include "window/toolbar/AudioRecordSetDialog.h"
#include "window/toolbar/MenuBar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace nvclass::test {

// The record button, then the consent and start of its first dialog. Says
// what went wrong, or nothing once the recording runs.
inline QString StartRecording(MenuBar& bar)
{
    QTest::mouseClick(bar.Button(QStringLiteral("buttonRecord")), Qt::LeftButton);
    bar.RecordStart().ConsentBox()->setChecked(true);
    QTest::mouseClick(bar.RecordStart().StartButton(), Qt::LeftButton);
    return Nexus::GetSettings()->m_bRecording ? QString()
                                              : QStringLiteral("the recording did not start");
}

// The sound files in `folder`.
inline QStringList Recordings(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({ "*.wav" }, QDir::Files))
        paths << QDir(folder).filePath(name);
    return paths;
}

// The loudest sample of the recording at `path` (16-bit PCM after the
// 44-byte header), 0 to 32768; what is written of it so far.
inline int RecordedPeak(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(44))
        return 0;
    const QByteArray data = file.readAll();
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    int peak = 0;
    for (int i = 0; i < data.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return peak;
}

// The record button again and the stop dialog's first choice. Says what
// went wrong, or nothing when the folder then holds one readable sound file.
inline QString StopRecording(MenuBar& bar, const QString& folder)
{
    QTest::mouseClick(bar.Button(QStringLiteral("buttonRecord")), Qt::LeftButton);
    QTest::mouseClick(bar.RecordStop().FirstButton(), Qt::LeftButton);
    if (Nexus::GetSettings()->m_bRecording)
        return QStringLiteral("the recording did not stop");
    const QStringList files = Recordings(folder);
    if (files.size() != 1)
        return QStringLiteral("%1 sound files instead of one").arg(files.size());
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != "RIFF" || file.size() <= 44)
        return QStringLiteral("%1 is no readable recording").arg(file.fileName());
    return {};
}

// One recording from the tool bar, started and stopped at once.
inline QString RecordOnce(MenuBar& bar, const QString& folder)
{
    const QString fault = StartRecording(bar);
    return fault.isEmpty() ? StopRecording(bar, folder) : fault;
}

} // namespace nvclass::test
