#pragma once

#include "window/toolbar/AudioRecordPopup.h"

// Asks before a running lesson recording is stopped.
class AudioRecordCloseDialog : public AudioRecordPopup
{
    Q_OBJECT

public:
    explicit AudioRecordCloseDialog(QWidget* parent = nullptr);

signals:
    // The recording was stopped.
    void RecordStopped();

public slots:
    void StopRecord();
    void ShowDialog();
};
