/*
 * Builds the common panel and places it inside the main window, leaving texts, positions and
 * button actions to the subclasses.
 */
#include "window/toolbar/AudioRecordPopup.h"

#include "app/Nexus.h"
#include "widgets/PopupShadow.h"

#include <QLabel>
#include <QPushButton>

AudioRecordPopup::AudioRecordPopup(const QString& objectName, const QSize& size, QWidget* parent)
    : QDialog(parent, Qt::Widget)
    , m_pFirst(new QPushButton(this))
    , m_pSecond(new QPushButton(this))
    , m_pLabel(new QLabel(this))
{
    setObjectName(objectName);
    // The selector names this object alone, so the border does not spread to the label and
    // buttons.
    setStyleSheet(QStringLiteral("#%1{border: 1px solid  rgba(0,0,0, 17);"
                                 "background-color: rgb(255, 255, 255);}")
                      .arg(objectName));
    setAttribute(Qt::WA_StyledBackground);
    resize(size);
    m_pFirst->setCursor(Qt::PointingHandCursor);
    m_pSecond->setCursor(Qt::PointingHandCursor);
    AddPopupShadowIfUnscaled(this, Nexus::GetSettings());
    hide();
}

void AudioRecordPopup::HideDialog()
{
    hide();
}

bool AudioRecordPopup::Open()
{
    QWidget* window = Nexus::GetMainWindow();
    if (!window)
        return false;
    // setParent() hides the widget, so it has to come before show().
    if (parentWidget() != window)
        setParent(window, Qt::Widget);
    if (m_pAnchor) {
        // Going through global coordinates works however deeply the anchor is nested: an anchor at
        // y 700 puts a 48-pixel panel at 652.
        const QPoint at = m_pAnchor->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
        move(at.x(), at.y() - height());
    }
    show();
    raise();
    return true;
}
