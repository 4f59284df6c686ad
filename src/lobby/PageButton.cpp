/*
 * Gives a pager button its text and one of three looks, each a whole style sheet that replaces the
 * last, and hands its presses to the lobby page.
 */
#include "lobby/PageButton.h"

#include "app/Nexus.h"
#include "lobby/SchoolEntryWidget.h"

#include <QMouseEvent>

namespace {

const char kHover[] = "QPushButton::hover{border:1px solid #f74945;border-radius:2px;"
                      "color: #333333;background:#ffffff;font:14px Microsoft YaHei;}";

// With `hover` false the hover rule is left out, so the disabled look keeps its grey under the
// mouse.
QString Look(const char* border, const char* colour, bool hover)
{
    return QStringLiteral("QPushButton{border:1px solid %1;border-radius:2px;color: %2;"
                          "background:#ffffff;font:14px Microsoft YaHei;}")
               .arg(QLatin1String(border), QLatin1String(colour))
        + (hover ? QString::fromLatin1(kHover) : QString());
}

} // namespace

PageButton::PageButton(const QString& numDes, QWidget* parent)
    : QPushButton(parent)
{
    setFixedSize(kSize, kSize);
    SetNormalStyle();
    SetNumDes(numDes);
}

void PageButton::SetNumDes(const QString& text)
{
    numDes = text;
    setText(text);
}

void PageButton::SetNormalStyle()
{
    setStyleSheet(Look("#d9d9d9", "#333333", true));
}

void PageButton::SetDisableStyle()
{
    setStyleSheet(Look("#d9d9d9", "#d9d9d9", false));
}

void PageButton::SetHighLightStyle()
{
    setStyleSheet(Look("#f74945", "#333333", true));
}

void PageButton::mousePressEvent(QMouseEvent* event)
{
    // QPushButton's handler is not called, so the button never goes down; if the pane is absent or
    // of another type, the cast gives null and the press is dropped.
    event->accept();
    if (auto* lobby
        = qobject_cast<SchoolEntryWidget*>(Nexus::GetPane(Nexus::Pane::SchoolEntryWidget)))
        lobby->OnPageButtonPressed(this);
}
