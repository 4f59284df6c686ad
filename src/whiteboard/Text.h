#pragma once

#include "whiteboard/Shape.h"

// Lines of text anchored at the start point; line feeds mark where the text
// box broke the lines.
class Text : public Shape
{
public:
    int GetType() const override;
    void SetText(const QString& text) override;
    QString GetText() const override;

private:
    QString m_strText;
};
