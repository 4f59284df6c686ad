#pragma once

#include <QSize>
#include <QStringList>
#include <QTableWidget>

// The emoji picker's grid: cells filled row by row, sized to show a given
// number of rows without scrolling.
class EmojiTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit EmojiTable(QWidget* parent = nullptr);
    ~EmojiTable() override;

    void SetRowColumn(int rows, int columns);
    void SetCellSize(const QSize& size);
    void SetIconSize(const QSize& size);
    void SetMaxVisibleRows(int rows);
    void ApplyLayout();
    void AddEmoji(const QString& path, const QString& toolTip);

    const QStringList& Paths() const { return m_vEmojiPath; }

private:
    int m_dwRowCount = 0;
    int m_dwColumnCount = 0;
    int m_dwMaxVisibleRows = 6;
    QSize m_cellSize;
    QSize m_iconSize;
    QStringList m_vEmojiPath;
};
