#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Puts a popup that lives inside a window away as a menu goes: on Escape,
// or on a press anywhere else in that window (the press still reaches what
// it was on, so the next control works at once). Presses on the widgets
// kept apart (the button that toggles the popup) are left to them. It
// watches the application only while the popup is shown.
class PopupDismissal : public QObject
{
    Q_OBJECT

public:
    PopupDismissal(QWidget* popup, const QList<QWidget*>& keptApart);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsInside(const QWidget* widget) const;
    bool IsKeptApart(const QWidget* widget) const;

    QWidget* m_pPopup;
    QList<QPointer<QWidget>> m_keptApart;
};
