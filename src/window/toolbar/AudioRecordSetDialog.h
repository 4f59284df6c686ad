#pragma once

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;

// The start of a lesson recording: the folder, the user's consent that
// sound from outside the lesson is recorded too, and the start.
class AudioRecordSetDialog : public QFrame
{
    Q_OBJECT

public:
    explicit AudioRecordSetDialog(QWidget* parent = nullptr);

    QCheckBox* ConsentBox() const { return m_pConsent; }
    QPushButton* StartButton() const { return m_pStart; }
    QLabel* FolderLabel() const { return m_pFolder; }

signals:
    // A recording started (or a start failed and the state stays idle).
    void RecordingChanged();

public slots:
    void BeginRecord();
    void RecordDirBroswer();
    void ShowDialog();
    void HideDialog();
    void UpdateCheckedStyle(int state);

private:
    void BuildForm();
    bool StartEngine(const QString& path);

    QWidget* m_pMainWindow = nullptr;
    QLabel* m_pPrompt;
    QLabel* m_pFolder;
    QLabel* m_pReminderTitle;
    QLabel* m_pReminder;
    QCheckBox* m_pConsent;
    QPushButton* m_pChange;
    QPushButton* m_pStart;
    QPushButton* m_pCancel;
};
