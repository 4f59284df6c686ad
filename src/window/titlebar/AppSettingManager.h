#pragma once

#include <QFrame>

class QCheckBox;
class QPushButton;

// The "高级设置" dialog of the title bar: two per-user switches, the
// whiteboard's stroke smoothing and the debug log file, stored as 1 (on)
// or 2 (off). Frameless like the other panels, so it paints its own card
// and is placed over the main window by hand.
class AppSettingManager : public QFrame
{
    Q_OBJECT

public:
    explicit AppSettingManager(QWidget* parent = nullptr);

    QCheckBox* SmoothingSwitch() const { return m_pSmoothingSwitch; }
    QCheckBox* LogSwitch() const { return m_pLogSwitch; }
    QPushButton* ConfirmButton() const { return m_pConfirmButton; }
    QPushButton* CancelButton() const { return m_pCancelButton; }
    QPushButton* CloseButton() const { return m_pCloseButton; }

public slots:
    // Hides the dialog; the switches are read again at the next showing.
    void HideDialog();
    // Toggles, so the title bar's one button both opens and closes it; it is
    // placed over the main window because it has no frame of its own.
    void ShowDialog();
    // Stores both switches and hides the dialog.
    void ChanngeOption();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildForm();
    void BuildButtonRow();
    void LoadSwitches();

    int m_dwLoaded = 0; // 1 once the switches show the stored values
    QFrame* m_pInnerFrame;
    QCheckBox* m_pSmoothingSwitch;
    QCheckBox* m_pLogSwitch;
    QPushButton* m_pCloseButton;
    QPushButton* m_pCancelButton;
    QPushButton* m_pConfirmButton;
};
