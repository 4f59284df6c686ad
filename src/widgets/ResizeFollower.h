#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Keeps a popup placed over the window it belongs to: placed by hand when
// shown, it would stay where it was when the window is maximised, restored
// or resized. The follower watches the popup's parent widget (whichever it
// is at the time) and places the popup again on each change of its size
// while the popup is shown.
class ResizeFollower : public QObject
{
    Q_OBJECT

public:
    // One follower per popup; a second call replaces the way of placing.
    static void Attach(QWidget* popup, std::function<void()> place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ResizeFollower(QWidget* popup, std::function<void()> place);
    void Watch(QWidget* host);

    QWidget* m_pPopup;
    QPointer<QWidget> m_pHost;
    std::function<void()> m_place;
};
