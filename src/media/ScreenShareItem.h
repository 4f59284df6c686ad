#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class ScreenShareTable;

// One thumbnail of the window picker: the window's picture and its
// program's name. A press picks it; a double click shares it at once.
class ScreenShareItem : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenShareItem(QWidget* parent = nullptr);

    void SetTable(ScreenShareTable* table) { m_pTable = table; }
    void SetWindowNumber(qint64 number) { m_dwWindowNumber = number; }
    qint64 WindowNumber() const { return m_dwWindowNumber; }
    // Shown cut to `width` pixels with an ellipsis when it is as wide.
    void SetTitle(const QString& title, int width);
    void SetSelected(bool selected);
    QLabel* ImageLabel() const { return m_pImage; }
    QLabel* TitleLabel() const { return m_pTitle; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<ScreenShareTable> m_pTable;
    QPointer<QLabel> m_pImage;
    QPointer<QLabel> m_pTitle;
    qint64 m_dwWindowNumber = 0;
};
