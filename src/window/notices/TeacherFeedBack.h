#pragma once

#include "window/notices/ExitFeedbackDialog.h"

class QPushButton;

// The teacher's exit dialog: three cards whose links open outside feedback
// forms in the browser (the dialog stays open meanwhile), and "继续退出",
// which ends it Accepted; the × and Escape go back to the lesson.
class TeacherFeedBack : public ExitFeedbackDialog
{
    Q_OBJECT

public:
    explicit TeacherFeedBack(QWidget* parent = nullptr);

    QPushButton* ContinueButton() const { return m_pContinue; }
    QPushButton* LinkButton(int card) const;

public slots:
    // Shows the dialog centred in the main window; hides it when shown.
    void OnShowDialog();
    void OnHideDialog();
    void OnLinkeJump4Stu();
    void OnLinkeJump4Software();
    void OnLinkeJump4Teach();

private:
    void BuildCard(int card);

    QPushButton* m_pLinks[3];
    QPushButton* m_pContinue;
};
