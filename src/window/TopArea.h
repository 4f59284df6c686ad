#pragma once

#include <QFrame>

class QLabel;

// The 40-pixel strip across the top of the main window: the client's name
// in the lobby, the lesson's name in the classroom.
class TopArea : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    explicit TopArea(QWidget* parent = nullptr);

    // Places the strip across the top of `window` and shows the title that
    // fits the login phase; -1 without a window.
    int SetupLayout(QWidget* window);
    QString Title() const;

private:
    QLabel* m_pTitle;
};
