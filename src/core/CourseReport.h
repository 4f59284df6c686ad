#pragma once

#include <QByteArray>
#include <QString>

// The courseware error report: a screenshot and the user's description,
// posted to the service as a multipart form.
namespace CourseReport {

// What the screenshot tool delivers: the picture's path, optionally
// followed by "|@=" and the description.
struct Report
{
    QString imagePath;
    QString description;
};

Report Parse(const QString& text);

enum class Outcome
{
    Failed, // nothing arrived: no transport, no answer, or no picture to send
    Arrived, // the service answered with a JSON object
    Unjudged // an answer that is no JSON object: only logged
};

// Judges the service's answer to a post that ended with `error` (0: none).
Outcome Judge(int error, const QByteArray& body);

// The address of the report when the server configuration names none: the
// report path on the host of the service's room interface.
QString DefaultUrl(const QString& appServerUrl);

// Posts the report and waits (as long as bytes keep moving) in a nested
// event loop. A picture that cannot be read is not sent at all.
Outcome Post(const QString& url, const Report& report, const QString& roomId, int userId);

} // namespace CourseReport
