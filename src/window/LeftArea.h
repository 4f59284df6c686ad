#pragma once

#include <QWidget>

class QPushButton;

// The participant column at the left of the classroom, below the title
// bar. It is narrow (display mode 1) or wide (2): wide for the teaching
// side, narrow for everyone else, and its collapse button, shown while the
// pointer is over the column, switches between the two.
class LeftArea : public QWidget
{
    Q_OBJECT

public:
    explicit LeftArea(QWidget* parent = nullptr);

    int DisplayMode() const { return m_dwDisplayMode; }
    // Places the column for `mainWindow`; logs and does nothing without one.
    void SetupLayout(QWidget* mainWindow);

signals:
    void CleanUp();

public slots:
    // The own participant is known: the column takes the width of its role.
    void UpdateUIByRole();
    // The collapse button: narrow becomes wide and back, and every area is
    // laid out again.
    void OnZoomInOutUsrArea();
    void OnCleanUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SizeColumn();
    void InitCSS();
    void StyleCollapseButton();

    int m_dwDisplayMode;
    QPushButton* m_pCollapseButton;
    QWidget* m_pMainWindow = nullptr;
};
