#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace nvclass::service {

struct School
{
    QString id;
    QString name;
    QString profile; // web sub-domain label
};

// A login account; its ids inside each school are in SchoolMember.
struct Account
{
    QString login;
    QString password;
    QString accountId;
    QString nickName;
    QString defaultSchoolId;
};

// One account inside one school. The lobby identifies the user by `userId`
// there, the lessons by `roleId` (teacher id or student id).
struct SchoolMember
{
    QString accountId;
    QString schoolId;
    QString userId;
    QString lobbyRole; // "TEACHER", "STUDENT" or "USER" as the roles request names it
    QString roleId; // teacher id, student id, or the user id for "USER"
    QString classroomRole; // role text in the classroom roster
    QString nickName;
};

struct Lesson
{
    QString sessionId;
    QString schoolId;
    QString courseName;
    QString sessionName;
    QString teacherId;
    QString teacherName;
    QString roomNo;
    QString roomPassword;
    QString roomName;
    QString groupName;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool past = false;
    bool recorded = false;
    QStringList studentIdsOnLeave;
};

// The seeded school world: two schools, a teacher, two students and an
// auditor, upcoming and past lessons. Built once and only read afterwards, so
// the HTTP threads and the classroom thread share it without a lock.
class SeedData
{
public:
    // `extraStudents` adds students "guest01", "guest02", ... (password
    // "guest123") to both schools, for load checks that fill a room.
    explicit SeedData(
        int extraStudents = 0, const QDateTime& now = QDateTime::currentDateTimeUtc());

    const QList<School>& schools() const { return m_schools; }
    const QList<Account>& accounts() const { return m_accounts; }
    const QList<SchoolMember>& members() const { return m_members; }
    const QList<Lesson>& lessons() const { return m_lessons; }

    const Account* accountByLogin(const QString& login) const;
    const Account* accountById(const QString& accountId) const;
    // Accepts the account id or any of the account's per-school user ids.
    const Account* accountByAnyUserId(const QString& userId) const;
    const SchoolMember* member(const QString& accountId, const QString& schoolId) const;
    const SchoolMember* memberByUserId(const QString& userId) const;
    const SchoolMember* memberByRoleId(
        const QString& schoolId, const QString& lobbyRole, const QString& roleId) const;
    const SchoolMember* teacher(const QString& teacherId) const;

    QList<const Lesson*> lessonsOf(const QString& schoolId, bool past) const;
    const Lesson* lessonByRoom(const QString& roomNo) const;
    const Lesson* lessonByPassword(const QString& password) const;

private:
    void addAccount(const QString& login, const QString& password, const QString& nickName,
        const QString& lobbyRole, const QString& classroomRole);
    void addLesson(const School& school, int number, qint64 startMs, bool past);

    QList<School> m_schools;
    QList<Account> m_accounts;
    QList<SchoolMember> m_members;
    QList<Lesson> m_lessons;
};

} // namespace nvclass::service
