/*
 * Builds the seeded world once, in the constructor, and answers lookups on it by linear scans.
 * Schools come first, because each account gets one membership per school, and lessons come last,
 * because they take their teacher and absent students from those memberships. Ids are computed
 * from positions, so the order of the calls decides them. Lookups return pointers into the lists,
 * or null when nothing matches; the pointers hold because the lists stop changing once the
 * constructor is done.
 */
#include "SeedData.h"

namespace nvclass::service {

namespace {

// The 64-bit type carries over to the products below, which are later added to epoch milliseconds.
constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kSeedDayMs = 24 * kHourMs;
constexpr qint64 kLessonLengthMs = 45 * kMinuteMs;

// 41 past lessons fill three pages of 20 (and of 15) with a short last page.
constexpr int kPastLessonsFirstSchool = 41;
constexpr int kPastLessonsSecondSchool = 2;

// Keeps every account number below 100 (see addAccount).
constexpr int kMaxExtraStudents = 90;

// The result points into the list itself, so it is valid only until the list changes or goes away.
template <typename T, typename Pred> const T* findFirst(const QList<T>& list, Pred pred)
{
    for (const T& item : list) {
        if (pred(item))
            return &item;
    }
    return nullptr;
}

} // namespace

SeedData::SeedData(int extraStudents, const QDateTime& now)
{
    // Has to precede the accounts: addAccount takes the first school as the default and loops over
    // them all.
    m_schools = {
        { QStringLiteral("s1"), QStringLiteral("纳维一中"), QStringLiteral("yz") },
        { QStringLiteral("s2"), QStringLiteral("纳维二中"), QStringLiteral("ez") },
    };
    addAccount(QStringLiteral("teacher"), QStringLiteral("teach123"), QStringLiteral("王老师"),
        QStringLiteral("TEACHER"), QStringLiteral("TEACHER"));
    addAccount(QStringLiteral("student1"), QStringLiteral("study123"), QStringLiteral("小明"),
        QStringLiteral("STUDENT"), QStringLiteral("STUDENT"));
    addAccount(QStringLiteral("student2"), QStringLiteral("study456"), QStringLiteral("小红"),
        QStringLiteral("STUDENT"), QStringLiteral("STUDENT"));
    addAccount(QStringLiteral("auditor"), QStringLiteral("audit123"), QStringLiteral("李督导"),
        QStringLiteral("USER"), QStringLiteral("AUDITOR"));
    // A zero or negative count adds nobody. With the four accounts above, the cap of 90 ends at
    // account number 94.
    for (int i = 1; i <= qMin(extraStudents, kMaxExtraStudents); ++i) {
        // The login is padded to two digits and the nickname is not: guest01 is shown as 学员1.
        addAccount(QStringLiteral("guest%1").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("guest123"), QStringLiteral("学员%1").arg(i), QStringLiteral("STUDENT"),
            QStringLiteral("STUDENT"));
    }

    // Whole minutes keep the published times stable within one run.
    const qint64 nowMs = now.toMSecsSinceEpoch() / kMinuteMs * kMinuteMs;
    for (int s = 0; s < m_schools.size(); ++s) {
        const School& school = m_schools.at(s);
        // Runs on through all lessons of the school: 1 is under way, 2 is tomorrow's, and the past
        // ones start at 3. The first school thus ends at 43, session 10043, and the second at 4,
        // session 20004.
        int number = 1;
        // One lesson under way (enterable now) and one tomorrow.
        addLesson(school, number++, nowMs - 5 * kMinuteMs, false);
        // Must stay the second lesson of its school, since addLesson picks the one with an absent
        // student by the number 2.
        addLesson(school, number++, nowMs + kSeedDayMs, false);
        const int pastCount = s == 0 ? kPastLessonsFirstSchool : kPastLessonsSecondSchool;
        // Goes back one day per step from the same minute of the day, so past lessons are stored
        // newest first.
        for (int i = 1; i <= pastCount; ++i)
            addLesson(school, number++, nowMs - i * kSeedDayMs, true);
    }
}

// For example, student1 is account 2, so its account id is 1002, its user ids are 2102 and 2202
// and its student ids 4102 and 4202. An account number of 101 would get user id 2201 in the first
// school, which is already the teacher's in the second.
void SeedData::addAccount(const QString& login, const QString& password, const QString& nickName,
    const QString& lobbyRole, const QString& classroomRole)
{
    // Account n is 1000+n; in school s its user id is 2000+100s+n, its teacher
    // or student id 3000+100s+n or 4000+100s+n (so n stays below 100).
    const int index = m_accounts.size() + 1;
    Account account { login, password, QString::number(1000 + index), nickName,
        m_schools.first().id };
    m_accounts.append(account);
    for (int s = 0; s < m_schools.size(); ++s) {
        const QString userId = QString::number(2000 + (s + 1) * 100 + index);
        // Stays the user id for a lobby role that is neither teacher nor student, as with the
        // auditor.
        QString roleId = userId;
        if (lobbyRole == QLatin1String("TEACHER"))
            roleId = QString::number(3000 + (s + 1) * 100 + index);
        else if (lobbyRole == QLatin1String("STUDENT"))
            roleId = QString::number(4000 + (s + 1) * 100 + index);
        m_members.append({ account.accountId, m_schools.at(s).id, userId, lobbyRole, roleId,
            classroomRole, nickName });
    }
}

// Needs a teacher among the school's members already, since the search result is used without a
// null check. With several teachers, the first one added would give all the lessons.
void SeedData::addLesson(const School& school, int number, qint64 startMs, bool past)
{
    const SchoolMember* teacherMember = findFirst(m_members, [&](const SchoolMember& m) {
        return m.schoolId == school.id && m.lobbyRole == QLatin1String("TEACHER");
    });
    // School s1 numbers its lessons 10001, 10002, ...; s2 20001, ...
    const QString sessionId = QString::number(school.id.mid(1).toInt() * 10000 + number);
    Lesson lesson;
    lesson.sessionId = sessionId;
    lesson.schoolId = school.id;
    // Course, group and room names follow from the number alone, so each run seeds the same mix.
    // Lesson 1 is 数学 in room B, lesson 2 is 语文 in room C and lesson 3 is 数学 in room A.
    lesson.courseName = number % 2 ? QStringLiteral("数学") : QStringLiteral("语文");
    lesson.sessionName = QStringLiteral("第%1课").arg(number);
    lesson.teacherId = teacherMember->roleId;
    lesson.teacherName = teacherMember->nickName;
    // Room number and password inherit the uniqueness of the session id, so the lookups by either
    // one find a single lesson.
    lesson.roomNo = QStringLiteral("r") + sessionId;
    lesson.roomPassword = QStringLiteral("pw") + sessionId;
    lesson.roomName = QStringLiteral("%1教室").arg(QChar('A' + number % 3));
    lesson.groupName = number % 2 ? QStringLiteral("小班") : QStringLiteral("一对一");
    lesson.startMs = startMs;
    lesson.endMs = startMs + kLessonLengthMs;
    lesson.past = past;
    // Among the past lessons only the even numbers have a recording: 4 has one, 3 has none.
    lesson.recorded = past && number % 2 == 0;
    // The second student is on leave for tomorrow's lesson.
    if (number == 2) {
        // The const view keeps the loop from detaching the list.
        for (const SchoolMember& m : qAsConst(m_members)) {
            // Found by nickname, so renaming this student in the constructor must be repeated
            // here. The id stored is the student id of this school, 4103 in the first and 4203 in
            // the second.
            if (m.schoolId == school.id && m.lobbyRole == QLatin1String("STUDENT")
                && m.nickName == QStringLiteral("小红"))
                lesson.studentIdsOnLeave.append(m.roleId);
        }
    }
    m_lessons.append(lesson);
}

const Account* SeedData::accountByLogin(const QString& login) const
{
    return findFirst(m_accounts, [&](const Account& a) { return a.login == login; });
}

const Account* SeedData::accountById(const QString& accountId) const
{
    return findFirst(m_accounts, [&](const Account& a) { return a.accountId == accountId; });
}

// Account ids start at 1001 and user ids at 2101, and the cap on accounts keeps the ranges apart,
// so an id cannot mean two different people.
const Account* SeedData::accountByAnyUserId(const QString& userId) const
{
    if (const Account* account = accountById(userId))
        return account;
    const SchoolMember* m = memberByUserId(userId);
    return m ? accountById(m->accountId) : nullptr;
}

const SchoolMember* SeedData::member(const QString& accountId, const QString& schoolId) const
{
    return findFirst(m_members,
        [&](const SchoolMember& m) { return m.accountId == accountId && m.schoolId == schoolId; });
}

const SchoolMember* SeedData::memberByUserId(const QString& userId) const
{
    return findFirst(m_members, [&](const SchoolMember& m) { return m.userId == userId; });
}

// All three have to match, so a student id asked for with the teacher role gives null.
const SchoolMember* SeedData::memberByRoleId(
    const QString& schoolId, const QString& lobbyRole, const QString& roleId) const
{
    return findFirst(m_members, [&](const SchoolMember& m) {
        return m.schoolId == schoolId && m.lobbyRole == lobbyRole && m.roleId == roleId;
    });
}

// Needs no school, because the teacher id contains it: 3101 is the teacher in the first school,
// 3201 the same person in the second.
const SchoolMember* SeedData::teacher(const QString& teacherId) const
{
    return findFirst(m_members, [&](const SchoolMember& m) {
        return m.lobbyRole == QLatin1String("TEACHER") && m.roleId == teacherId;
    });
}

// Keeps the order in which the constructor added the lessons. An unknown school gives an empty
// list.
QList<const Lesson*> SeedData::lessonsOf(const QString& schoolId, bool past) const
{
    QList<const Lesson*> result;
    for (const Lesson& lesson : m_lessons) {
        if (lesson.schoolId == schoolId && lesson.past == past)
            result.append(&lesson);
    }
    return result;
}

const Lesson* SeedData::lessonByRoom(const QString& roomNo) const
{
    return findFirst(m_lessons, [&](const Lesson& l) { return l.roomNo == roomNo; });
}

const Lesson* SeedData::lessonByPassword(const QString& password) const
{
    return findFirst(m_lessons, [&](const Lesson& l) { return l.roomPassword == password; });
}

} // namespace nvclass::service
