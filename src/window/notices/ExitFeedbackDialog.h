#pragma once

#include <QDialog>

class QPushButton;

// What the dialogs that ask for feedback on the way out of a lesson share:
// the way back into the lesson for a user who did not mean to leave, the ×
// in the top right corner and Escape, each ending the dialog with
// BackToLesson (the way out then stops, nothing is posted).
class ExitFeedbackDialog : public QDialog
{
    Q_OBJECT

public:
    enum Outcome
    {
        BackToLesson = 2
    };

    explicit ExitFeedbackDialog(QWidget* parent = nullptr);

    QPushButton* BackButton() const { return m_pBack; }

protected:
    // The × at `top` pixels from the top edge, as far from the right one,
    // over whatever the dialog drew there.
    void PlaceBackButton(int top);
    // The dialog on show takes the keys, Escape among them, whichever of
    // its controls has the focus (none, mostly: a star taking it would be
    // chosen).
    void TakeKeys();
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* m_pBack;
};
