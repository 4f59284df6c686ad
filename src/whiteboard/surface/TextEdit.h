#pragma once

#include <QString>
#include <QTextEdit>

// The box in which a text is typed on the whiteboard before it becomes a
// Text shape. It grows with its content, up to the room the board leaves it
// right and below the point where it was opened, and then wraps. The font
// size counts in board heights (600 to a page), as the Text shape's does.
class TextEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int fontSize READ FontSize WRITE SetFontSize NOTIFY FontSizeChange)
    Q_PROPERTY(QString fontColor READ FontColor WRITE setFontColor NOTIFY ColorChange)

public:
    explicit TextEdit(QWidget* parent = nullptr);

    int FontSize() const { return m_dwFontSize; }
    // Both setters announce the value even when it is the one held, so the
    // box is styled again either way.
    void SetFontSize(int size);
    QString FontColor() const { return m_strFontColor; }
    void setFontColor(const QString& color);
    // How far the box may grow, in pixels.
    void SetGrowthLimits(int maxWidth, int maxHeight);

    // The text with a line feed wherever the box wrapped a line, and one
    // after every paragraph (so it always ends with one).
    QString GetAmendText() const;

signals:
    void FontSizeChange(int size);
    void ColorChange(const QString& color);

public slots:
    void OnTextChanged();
    void OnFontSizeChanged(int size);
    void OnColorChange(const QString& color);

private:
    QString m_strFontColor;
    int m_dwMaxWidth = 20;
    int m_dwMaxHeight = 20;
    int m_dwFontSize = 18;
};
