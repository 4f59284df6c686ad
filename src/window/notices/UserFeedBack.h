#pragma once

#include "window/notices/ExitFeedbackDialog.h"

class QCheckBox;
class QPushButton;
class QTextEdit;

// The rating dialog of the student side, shown when a student leaves a
// lesson whose feedback is due: one to five stars for the teaching, a
// comment and an anonymous option. "直接退出" ends it Accepted (no
// rating); "提交并退出", active once a star is chosen, ends it Rejected,
// after which the exit posts the rating (OnFeedbackAndDirectExt); the ×
// and Escape go back to the lesson.
class UserFeedBack : public ExitFeedbackDialog
{
    Q_OBJECT
    Q_PROPERTY(int m_dwFeedBackInfoInitFlag READ FeedBackInfoInitFlag WRITE SetFeedBackInfoInitFlag
            NOTIFY FeedBackInfoInitFlagChanged)

public:
    // What the comment box holds: the grey hint, or the user's own text.
    enum CommentState
    {
        CommentHint = 1,
        CommentInput = 2
    };

    explicit UserFeedBack(QWidget* parent = nullptr);
    ~UserFeedBack() override;

    int FeedBackInfoInitFlag() const { return m_dwFeedBackInfoInitFlag; }
    void SetFeedBackInfoInitFlag(int flag);
    int Score() const { return m_dwTeacherScore; }
    // Posts the rating to the service and returns once it is answered,
    // has failed or has timed out; nothing is sent without a star.
    void OnFeedbackAndDirectExt();

    // Its parts, for the tests that use it.
    QPushButton* Star(int n) const;
    QPushButton* ExitButton() const;
    QPushButton* SubmitButton() const;
    QTextEdit* CommentBox() const;
    QCheckBox* AnonymousBox() const;

signals:
    void FeedBackInfoInitFlagChanged(int flag);

public slots:
    void OnFeedBackInfoInitFlagChanged(int flag);
    // Shows the dialog reset to no star and the hint, centred in the main
    // window; hides it when it is shown.
    void OnShowDialog();
    void OnHideDialog();
    // Lights stars 1 to n; the first star activates the submit button.
    void OnScoreBtnPressed(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    QByteArray RatingBody() const;
    QString RatingUrl() const;
    void StyleSubmit(bool active);
    void ResetChoice();

    int m_dwFeedBackInfoInitFlag = CommentHint;
    int m_dwTeacherScore = 0;
    Form* ui;
};
