#pragma once

#include "window/toolbar/AudioRecordPopup.h"

// The note after a recording has ended, with a link to its folder.
class AudioRecordBroswerDialog : public AudioRecordPopup
{
    Q_OBJECT

public:
    explicit AudioRecordBroswerDialog(QWidget* parent = nullptr);

    // Shows the note, also when it is still up from the recording before.
    void ShowNote();

public slots:
    void RecordFileBrowser();
    void ShowDialog();
};
