#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// A full-screen window over a still image of the screen on which the user
// drags out the region to capture; a line at the top says what to do and
// how to leave. For the chat a release with a non-empty region finishes.
// For a courseware error report the region is only chosen: a panel beside
// it asks for a description (it may stay empty) and sends the report on
// "上报"; a new drag chooses again. Escape or the right button cancels.
class ScreenCaptureOverlay : public QWidget
{
    Q_OBJECT

public:
    enum class Purpose
    {
        Chat,
        CourseReport,
    };

    ScreenCaptureOverlay(const QPixmap& screen, Purpose purpose, QWidget* parent = nullptr);

    QRect Selection() const { return m_selection; }
    QLabel* Hint() const { return m_pHint; }
    // The course report's panel: its description and its two buttons.
    QWidget* ReportPanel() const { return m_pReportPanel; }
    QLineEdit* DescriptionEdit() const { return m_pDescription; }
    QPushButton* SendButton() const { return m_pSend; }
    QPushButton* CancelButton() const { return m_pCancel; }

signals:
    // `description` is empty for the chat and when none was written.
    void Captured(const QPixmap& region, const QString& description);
    void Cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildHint();
    void BuildReportPanel();
    void ShowReportPanel();
    void Finish();
    void Cancel();

    QPixmap m_screen;
    Purpose m_purpose;
    QPoint m_anchor;
    QRect m_selection;
    bool m_selecting = false;
    QLabel* m_pHint = nullptr;
    QWidget* m_pReportPanel = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QPushButton* m_pSend = nullptr;
    QPushButton* m_pCancel = nullptr;
};
