#pragma once

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "window/AudioRecordCloseDialog.h"
#include "window/AudioRecordSetDialog.h"
#include "window/MenuBar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace nvclass::test {

// One recording from the tool bar: the record button, the consent and start
// of its first dialog, then the button again and the stop dialog's first
// choice. Says what went wrong, or nothing when the folder then holds one
// readable sound file.
inline QString RecordOnce(MenuBar& bar, const QString& folder)
{
    QTest::mouseClick(bar.Button(QStringLiteral("buttonRecord")), Qt::LeftButton);
    bar.RecordStart().ConsentBox()->setChecked(true);
    QTest::mouseClick(bar.RecordStart().StartButton(), Qt::LeftButton);
    if (!Nexus::GetSettings()->m_bRecording)
        return QStringLiteral("the recording did not start");
    QTest::mouseClick(bar.Button(QStringLiteral("buttonRecord")), Qt::LeftButton);
    QTest::mouseClick(bar.RecordStop().FirstButton(), Qt::LeftButton);
    if (Nexus::GetSettings()->m_bRecording)
        return QStringLiteral("the recording did not stop");
    const QStringList files = QDir(folder).entryList({ "*.aac" }, QDir::Files);
    if (files.size() != 1)
        return QStringLiteral("%1 sound files instead of one").arg(files.size());
    QFile file(QDir(folder).filePath(files.first()));
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != "RIFF" || file.size() <= 44)
        return QStringLiteral("%1 is no readable recording").arg(file.fileName());
    return {};
}

} // namespace nvclass::test
