/*
 * Lets a test act inside dialogs that block it, and reads back what the service received.
 * WhenReady polls with a timer, which also fires in a dialog's own event loop; the file and rating
 * helpers are built on it, so they must be called before the dialog opens and they return at once.
 * LeavingRequests filters the service's log afterwards.
 */
#include "ClassroomSteps.h"

#include "ClassroomService.h"
#include "FileDialogAnswer.h"
#include "window/notices/UserFeedBack.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFocusEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace nvclass::test {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise stay private to its source file.
const QString kCommentsPath = QStringLiteral("/api/schools/s1/sessions/10001/comments");

void WhenReady(
    QObject* context, const std::function<bool()>& ready, const std::function<void()>& step)
{
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, ready, step] {
        if (!ready())
            return;
        // Stopped before the step, which may turn an event loop itself and would then be run again
        // by the next tick. The timer is deleted later because its own handler is still running.
        poll->stop();
        poll->deleteLater();
        step();
    });
    poll->start();
}

void ChooseFilesWhenAsked(QObject* context, const QString& folder, const QStringList& names)
{
    WhenReady(
        context,
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; },
        [folder, names] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            dialog->setDirectory(folder);
            QStringList quoted;
            // Quotes keep several names apart in one line of input: a.png and b.png become "a.png"
            // "b.png".
            for (const QString& name : names)
                quoted << QLatin1Char('"') + name + QLatin1Char('"');
            AcceptFileDialog(*dialog, quoted.join(QLatin1Char(' ')));
        });
}

void SubmitRatingWhenShown(
    QObject* context, UserFeedBack& rating, int stars, const QString& comment, bool anonymous)
{
    WhenReady(
        context, [&rating] { return rating.isVisible(); },
        [&rating, stars, comment, anonymous] {
            QTest::mouseClick(rating.Star(stars), Qt::LeftButton);
            if (!comment.isEmpty()) {
                // Sent directly, the event reaches the box's focus handling before the text goes
                // in, even when the window is not active.
                QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
                QCoreApplication::sendEvent(rating.CommentBox(), &focusIn);
                rating.CommentBox()->insertPlainText(comment);
            }
            rating.AnonymousBox()->setChecked(anonymous);
            QTest::mouseClick(rating.SubmitButton(), Qt::LeftButton);
        });
}

QList<service::LoggedRequest> LeavingRequests(
    service::ClassroomService& service, const QString& userId)
{
    QList<service::LoggedRequest> requests;
    for (const service::LoggedRequest& entry : service.requestLog().entries()) {
        // Rating posts match by path and method alone; userId narrows only the classroom messages.
        if (entry.path == kCommentsPath && entry.method == QLatin1String("POST"))
            requests << entry;
        else if (entry.channel == QLatin1String("classroom") && entry.userId == userId
            && entry.messageType == 130)
            requests << entry;
    }
    return requests;
}

} // namespace nvclass::test
