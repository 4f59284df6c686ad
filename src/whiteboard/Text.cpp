#include "whiteboard/Text.h"

int Text::GetType() const
{
    return ShapeText;
}

void Text::SetText(const QString& text)
{
    m_strText = text;
}

QString Text::GetText() const
{
    return m_strText;
}
