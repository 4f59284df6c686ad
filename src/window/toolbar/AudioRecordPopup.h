#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// What the two small recording windows share: a white bordered panel in
// the main window, placed with its bottom edge on a tool bar control, with
// a label and two buttons.
class AudioRecordPopup : public QDialog
{
    Q_OBJECT

public:
    AudioRecordPopup(const QString& objectName, const QSize& size, QWidget* parent = nullptr);

    // The tool bar control the window stands on.
    void SetAnchor(QWidget* anchor) { m_pAnchor = anchor; }
    QPushButton* FirstButton() const { return m_pFirst; }
    QPushButton* SecondButton() const { return m_pSecond; }
    QLabel* Label() const { return m_pLabel; }

public slots:
    void HideDialog();

protected:
    // Shows the window in the main window above the anchor; false without
    // a main window.
    bool Open();

    QPushButton* m_pFirst;
    QPushButton* m_pSecond;
    QLabel* m_pLabel;

private:
    QWidget* m_pAnchor = nullptr;
};
