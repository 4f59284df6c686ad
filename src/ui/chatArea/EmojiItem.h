#pragma once

#include "widgets/DPIWidget4RectPixmap.h"

#include <QSize>

// One cell of the emoji picker: a click closes the picker and sends the
// emoji as a chat message of its own.
class EmojiItem : public DPIWidget4RectPixmap
{
    Q_OBJECT

public:
    EmojiItem(const QString& path, const QSize& size);

    QString m_strEmojiPath;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
