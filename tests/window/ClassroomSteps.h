#pragma once

#include "RequestLog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class UserFeedBack;

namespace nvclass::service {
class ClassroomService;
}

namespace nvclass::test {

// Runs `step` once `ready` holds, from inside whatever event loop turns
// then: the feedback dialogs wait in loops of their own, so a test acts in
// them this way. A step still waiting dies with `context`.
void WhenReady(
    QObject* context, const std::function<bool()>& ready, const std::function<void()>& step);

// Picks the files `names` of `folder` in the next modal file dialog, once it
// shows.
void ChooseFilesWhenAsked(QObject* context, const QString& folder, const QStringList& names);

// Chooses `stars`, types `comment` (when not empty), sets the anonymous
// tick and submits, once the rating dialog shows.
void SubmitRatingWhenShown(
    QObject* context, UserFeedBack& rating, int stars, const QString& comment, bool anonymous);

// What the service got on the way out of lesson 10001 from `userId`, in
// order: rating posts and logout messages.
QList<service::LoggedRequest> LeavingRequests(
    service::ClassroomService& service, const QString& userId);
extern const QString kCommentsPath;

} // namespace nvclass::test
