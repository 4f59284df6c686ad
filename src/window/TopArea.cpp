/*
 * Lays the title bar across the top of a window and keeps this widget as a same-sized strip at the
 * window's origin; cleanup hides both.
 */
#include "window/TopArea.h"

#include "widgets/FormPlacement.h"

#include <QDebug>

TopArea::TopArea(QWidget* parent)
    : QWidget(parent)
{
    // It lies under the bar and has nothing of its own to click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &TopArea::CleanUp, this, &TopArea::OnCleanUp);
}

int TopArea::SetupLayout(QWidget* window)
{
    if (!window) {
        qDebug() << "[Error], in TopArea::SetupLayout, _widget is NULL";
        return -1;
    }
    AdoptChild(this, window);
    m_titleBar.SetupLayout(window);
    m_titleBar.show();
    // Read after the bar's own SetupLayout, so the strip copies the size the bar has by then.
    resize(m_titleBar.size());
    move(0, 0);
    setFocusPolicy(Qt::NoFocus);
    show();
    return 0;
}

QString TopArea::Title() const
{
    return m_titleBar.Title();
}

void TopArea::OnCleanUp()
{
    hide();
    m_titleBar.hide();
}
