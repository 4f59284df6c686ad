/*
 * Shows a bar saying that the recording succeeded, with a link that opens the recordings folder
 * and a cross that dismisses it. Both ways in use the base class's Open(): ShowDialog toggles the
 * bar, while ShowNote opens it unconditionally.
 */
#include "window/toolbar/AudioRecordBroswerDialog.h"

#include "app/Nexus.h"
#include "core/DesktopOpen.h"
#include "core/ProfileSettings.h"

#include <QLabel>
#include <QPushButton>

AudioRecordBroswerDialog::AudioRecordBroswerDialog(QWidget* parent)
    : AudioRecordPopup(QStringLiteral("AudioRecordBroswerDialog"), QSize(400, 48), parent)
{
    m_pLabel->setStyleSheet(
        QStringLiteral("color: #000000;font: 18px Microsoft YaHei;;border:0px;"));
    m_pLabel->setText(QStringLiteral("录制成功(包括课堂内外声音)!"));
    m_pLabel->setGeometry(24, 15, 238, 19);
    m_pFirst->setText(QStringLiteral("查看录制文件"));
    m_pFirst->setStyleSheet(QStringLiteral("QPushButton{background-color: #ffffff;border:0px;"
                                           "font: 18px Microsoft YaHei;color: #487bfe;}"));
    // The link starts where the label ends, at 24 + 238 = 262, so both read as one line.
    m_pFirst->setGeometry(m_pLabel->x() + m_pLabel->width(), 15, 120, 19);
    m_pSecond->setStyleSheet(
        QStringLiteral("QPushButton{image:url(:resource/menubar/x1.75/close.png);"
                       "background-color: #ffffff;border: 0px;}"));
    // At 400 - 21 - 4 = 375, four pixels from the top and right edges.
    m_pSecond->setGeometry(width() - 21 - 4, 4, 21, 21);
    connect(m_pFirst, &QPushButton::clicked, this, &AudioRecordBroswerDialog::RecordFileBrowser);
    connect(m_pSecond, &QPushButton::clicked, this, &AudioRecordBroswerDialog::HideDialog);
}

void AudioRecordBroswerDialog::ShowDialog()
{
    if (isVisible())
        HideDialog();
    else
        Open();
}

void AudioRecordBroswerDialog::ShowNote()
{
    Open();
}

// A local file URL, whatever the folder's form.
void AudioRecordBroswerDialog::RecordFileBrowser()
{
    const ProfileSettings* settings = Nexus::GetSettings();
    // Without settings there is no folder to open and no failure to report; the bar closes in each
    // case.
    if (settings && !DesktopOpen::LocalPath(settings->GetAudioRecordPath()))
        DesktopOpen::Tell(DesktopOpen::Failure::FolderNotOpened);
    HideDialog();
}
