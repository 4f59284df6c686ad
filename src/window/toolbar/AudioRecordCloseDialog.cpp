/*
 * Asks for confirmation and then ends the running recording. StopRecord stops the engine, clears
 * the shared recording state in the settings, closes the panel and announces the result, in that
 * order. Cancelling only hides the panel and leaves the recording running.
 */
#include "window/toolbar/AudioRecordCloseDialog.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "platform/EngineBridge.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>

AudioRecordCloseDialog::AudioRecordCloseDialog(QWidget* parent)
    : AudioRecordPopup(QStringLiteral("AudioRecordCloseDialog"), QSize(277, 137), parent)
{
    m_pLabel->setStyleSheet(QStringLiteral("color:#333333;font: 18px Microsoft YaHei;border:0px;"));
    m_pLabel->setText(QStringLiteral("正在录音中,是否确认停止?"));
    m_pLabel->setGeometry(24, 23, 230, 19);
    m_pFirst->setText(QStringLiteral("确定"));
    m_pFirst->setStyleSheet(QStringLiteral(
        "QPushButton{background-color: #ffffff;border: 1px solid #c5c5c5;border-radius: 2px;"
        "color: #333333;font:18px Microsoft YaHei;}QPushButton::hover{background-color: #ff4848;"
        "border: 1px solid #c5c5c5;border-radius: 2px;color: #ffffff;font:18px Microsoft YaHei;}"));
    m_pFirst->setGeometry(37, 74, 86, 40);
    m_pSecond->setText(QStringLiteral("取消"));
    m_pSecond->setStyleSheet(QStringLiteral(
        "QPushButton{background-color: #ffffff;border: 1px solid #ff4848;border-radius: 2px;"
        "color: #ff4848;font:18px Microsoft YaHei;}QPushButton::hover{background-color: #ff4848;"
        "border: 1px solid #ff554d;border-radius: 2px;color: #ffffff;font:18px Microsoft YaHei;}"));
    // Leaves 277 - 154 - 86 = 37 pixels on the right, the same as to the left of the first button.
    m_pSecond->setGeometry(154, 74, 86, 40);
    connect(m_pFirst, &QPushButton::clicked, this, &AudioRecordCloseDialog::StopRecord);
    connect(m_pSecond, &QPushButton::clicked, this, &AudioRecordCloseDialog::HideDialog);
}

void AudioRecordCloseDialog::ShowDialog()
{
    if (isVisible())
        HideDialog();
    else
        Open();
}

void AudioRecordCloseDialog::StopRecord()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (!settings)
        return;
    qDebug() << "into AudioRecordSetDialog::StopRecord, and record status:"
             << (settings->m_bRecording ? "true" : "false");
    // With no recording marked as running, neither the engine call nor the signal is repeated.
    if (!settings->m_bRecording)
        return;
    MacStopAudioRecording();
    // The flag and the channel are cleared before RecordStopped goes out, so receivers that read
    // the settings find the idle state.
    settings->m_bRecording = false;
    settings->m_strLastRecordChannel = QString();
    HideDialog();
    emit RecordStopped();
}
