/*
 * Writes two key=value texts for the client: where the parts of the service are found, and which
 * update is on offer. servers() joins paths to the bases that ServiceUrls supplies and leaves
 * placeholders such as {schoolId} for the reader to fill in; update() describes the installer
 * whose bytes it is handed. Both collect their pairs in a list and pass it to toIni(), so the
 * lines come out in the order written here.
 */
#include "PropertiesFiles.h"

#include "ServiceSettings.h"
#include "ServiceUrls.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QUrl>

namespace nvclass::service::PropertiesFiles {

namespace {

// Two network operators, both served by this one service.
const QStringList kOperators { QStringLiteral("telecom"), QStringLiteral("unicom") };

// Drops the scheme and the path: host "h" with port 9000 gives "h:9000". QUrl::port() returns -1
// for a URL that names no port, so the bases passed in must carry one.
QString hostAndPort(const QString& url)
{
    const QUrl parsed(url);
    return QStringLiteral("%1:%2").arg(parsed.host()).arg(parsed.port());
}

// Nothing is escaped: a value may contain "=", but a line break in it would start a new entry. The
// text is UTF-8, which the Chinese update message depends on.
QByteArray toIni(const QList<QPair<QString, QString>>& entries)
{
    QByteArray text;
    for (const auto& [key, value] : entries)
        text += (key + QLatin1Char('=') + value + QLatin1Char('\n')).toUtf8();
    return text;
}

} // namespace

QByteArray servers(const ServiceUrls& urls)
{
    const QString api = urls.http(QStringLiteral("/api"));
    // The pieces are joined with + and never go through arg(), so the names in braces stay as they
    // are. The teacher's history address, for example, ends in
    // "/schools/{schoolId}/teachers/{teacherId}/history".
    const QString school = api + QStringLiteral("/schools/{schoolId}");
    const QString teacherLessons = school + QStringLiteral("/teachers/{teacherId}");
    const QString studentLessons = school + QStringLiteral("/students/{studentId}");
    const QString userLessons = school + QStringLiteral("/users/{userId}");
    // Several keys share one address, such as student.sessions and course.stu.current, or the two
    // presentation upload keys. When such an address changes, each of its lines has to change with
    // it.
    QList<QPair<QString, QString>> entries {
        { QStringLiteral("reg.server.join.url"), api + QStringLiteral("/room/join") },
        { QStringLiteral("reg.login.statistics"), api + QStringLiteral("/statistics/login") },
        { QStringLiteral("app.user.server.host"), urls.classroomSocket() },
        { QStringLiteral("presentation.upload.url"), api + QStringLiteral("/upload/presentation") },
        { QStringLiteral("presentation.multi.upload.url"),
            api + QStringLiteral("/upload/presentation") },
        { QStringLiteral("audio.multi.upload.url"), api + QStringLiteral("/upload/audio") },
        { QStringLiteral("video.multi.upload.url"), api + QStringLiteral("/upload/video") },
        { QStringLiteral("chat.multi.upload.url"), api + QStringLiteral("/upload/chat") },
        { QStringLiteral("agora.dynamic.key.url"), api + QStringLiteral("/media/key") },
        { QStringLiteral("user.login"), api + QStringLiteral("/login") },
        { QStringLiteral("user.info"), api + QStringLiteral("/users/{userId}") },
        { QStringLiteral("session.teacher.info"),
            api + QStringLiteral("/teachers/{teacherId}/info") },
        { QStringLiteral("user.room.info"), api + QStringLiteral("/rooms/by-password/{password}") },
        { QStringLiteral("schools"), api + QStringLiteral("/schools") },
        { QStringLiteral("user.default.school"),
            api + QStringLiteral("/users/{userId}/default-school") },
        { QStringLiteral("school.user.id"), school + QStringLiteral("/uid/{oldUserId}") },
        { QStringLiteral("course.stu.history"), studentLessons + QStringLiteral("/history") },
        { QStringLiteral("course.stu.history.count"),
            studentLessons + QStringLiteral("/history/count") },
        { QStringLiteral("course.user.history"), userLessons + QStringLiteral("/history") },
        { QStringLiteral("course.teacher.history"), teacherLessons + QStringLiteral("/history") },
        { QStringLiteral("student.sessions"), studentLessons + QStringLiteral("/current") },
        { QStringLiteral("course.stu.current"), studentLessons + QStringLiteral("/current") },
        { QStringLiteral("users.sessions"), userLessons + QStringLiteral("/current") },
        { QStringLiteral("course.user.current"), userLessons + QStringLiteral("/current") },
        { QStringLiteral("user.roles"), api + QStringLiteral("/users/{userId}/roles") },
        { QStringLiteral("teacher.sessions"), teacherLessons + QStringLiteral("/current") },
        { QStringLiteral("course.teacher.current"), teacherLessons + QStringLiteral("/current") },
        { QStringLiteral("echo.server.host"), urls.echoSocket() },
        { QStringLiteral("file.classroom.host"), urls.httpBase() },
        { QStringLiteral("course.comment.check.existed"),
            school + QStringLiteral("/sessions/{sessionId}/comments/{userId}") },
        { QStringLiteral("course.comment.add"),
            school + QStringLiteral("/sessions/{sessionId}/comments") },
        { QStringLiteral("courseware.error.report.url"),
            urls.http(QStringLiteral("/courseware/error/report")) },
        { QStringLiteral("node.ispList"), kOperators.join(QLatin1Char('|')) },
        { QStringLiteral("reg.servers.ispList"), kOperators.join(QLatin1Char('|')) },
    };
    // Adds two lines per operator, four in all: classroom.servers.telecom takes host and port from
    // the websocket base, reg.servers.telecom from the HTTP base. The key endings come from the
    // same list as the two ispList values above, so a name listed there has its server lines here.
    for (const QString& name : kOperators) {
        entries.append({ QStringLiteral("classroom.servers.") + name, hostAndPort(urls.wsBase()) });
        entries.append({ QStringLiteral("reg.servers.") + name, hostAndPort(urls.httpBase()) });
    }
    return toIni(entries);
}

// The installer is passed as its whole content because the size and the hash are taken from it. It
// must be the very file offered at the update address, or a client that compares them will find a
// mismatch. An empty array gives size 0 and the hash of no bytes.
QByteArray update(
    const ServiceUrls& urls, const ServiceSettings& settings, const QByteArray& installer)
{
    // One version setting feeds the version line, the installer address and the message, so the
    // three cannot disagree. With version 2.0 the message begins "新版本 2.0|".
    return toIni({
        { QStringLiteral("update.version"), settings.updateVersion },
        { QStringLiteral("update.server.url"), urls.installer(settings.updateVersion) },
        { QStringLiteral("update.message"),
            QStringLiteral("新版本 %1|修复已知问题").arg(settings.updateVersion) },
        { QStringLiteral("update.force"),
            settings.updateForced ? QStringLiteral("true") : QStringLiteral("false") },
        // Published beside the installer so that the client can check it.
        { QStringLiteral("update.size"), QString::number(installer.size()) },
        { QStringLiteral("update.sha256"),
            QString::fromLatin1(
                QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex()) },
    });
}

} // namespace nvclass::service::PropertiesFiles
