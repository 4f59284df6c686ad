/*
 * Gives the exit dialogs their shared ways back into the lesson: the corner button and plain
 * Escape both end the dialog with BackToLesson. A derived dialog builds its own controls first,
 * then places the button, and takes the keys once shown.
 */
#include "window/notices/ExitFeedbackDialog.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr int kBackSide = 20;

} // namespace

ExitFeedbackDialog::ExitFeedbackDialog(QWidget* parent)
    : QDialog(parent)
    , m_pBack(new QPushButton(this))
{
    m_pBack->setObjectName(QStringLiteral("btnBackToLesson"));
    m_pBack->setFixedSize(kBackSide, kBackSide);
    m_pBack->setCursor(Qt::PointingHandCursor);
    m_pBack->setFocusPolicy(Qt::NoFocus);
    m_pBack->setToolTip(QStringLiteral("返回课堂"));
    m_pBack->setStyleSheet(WithScaleLabel(
        QStringLiteral("QPushButton{image: url(:resource/menubar/%1/close.png);border:0px;"
                       "background:rgba(0,0,0,0);}"),
        Nexus::GetSettings()));
    connect(m_pBack, &QPushButton::clicked, this, [this] { done(BackToLesson); });
}

void ExitFeedbackDialog::PlaceBackButton(int top)
{
    // In a dialog 540 wide with top 12, x is 540 - 12 - 20 = 508.
    m_pBack->move(width() - top - kBackSide, top);
    m_pBack->raise();
}

void ExitFeedbackDialog::TakeKeys()
{
    setFocus(Qt::OtherFocusReason);
}

void ExitFeedbackDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape with reject(), a different result from BackToLesson.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(BackToLesson);
        return;
    }
    QDialog::keyPressEvent(event);
}
