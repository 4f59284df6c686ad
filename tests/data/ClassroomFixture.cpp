/*
 * Builds a data layer that tests can drive by direct calls, without a running worker thread. The
 * constructor points the user defaults at the test's home, makes the Profile, hands it to the
 * DataManager and then sets the identity of the own student by hand. Tests add participants as
 * needed and turn JSON text into the objects the handlers take.
 */
#include "ClassroomFixture.h"

#include "TestEnv.h"
#include "core/ClassroomTypes.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>

ClassroomFixture::ClassroomFixture()
{
    SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/classroom.ini"));
    m_profile = std::make_unique<Profile>(QString(), true);
    m_profile->m_strCachePath = nvclass::test::TestHome() + QStringLiteral("/NvClass/courlist/");
    m_data = std::make_unique<DataManager>(
        &m_unstarted, m_profile.get(), m_profile->GetDownldManager());
    m_data->m_dwUserId = kSelf;
    m_data->m_dwUserRole = RoleStudent;
    m_data->m_strRoomId = QStringLiteral("r10001");
    m_data->m_strUserName = QStringLiteral("学生一");
    m_data->m_strTeacherId = QStringLiteral("3101");
}

// Members are destroyed in reverse order of declaration: the data layer goes before the profile
// and the thread whose pointers it was given.
ClassroomFixture::~ClassroomFixture() = default;

void ClassroomFixture::SeatParticipants(int ownRole, int ownPermission, int othersPermission)
{
    m_data->m_dwUserRole = ownRole;
    AddParticipant(kTeacher, RoleTeacher, othersPermission);
    AddParticipant(kSelf, ownRole, ownPermission);
    AddParticipant(kOtherStudent, RoleStudent, othersPermission);
    AddParticipant(kAuditor, RoleAuditor, othersPermission);
    m_data->SetPermission(ownPermission);
}

void ClassroomFixture::AddParticipant(int uid, int role, int permission)
{
    auto user = UserInfoPtr::create();
    user->m_dwUid = uid;
    user->m_dwRole = role;
    user->m_dwPermission = permission;
    user->m_strUserName = QStringLiteral("user%1").arg(uid);
    m_data->PutUser(user);
}

int ClassroomFixture::PermissionOf(int uid) const
{
    const UserInfoPtr user = m_data->GetUserInfo(uid);
    // -1 stands for an id that is not in the room.
    return user ? user->m_dwPermission : -1;
}

QJsonObject ClassroomFixture::Wire(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}
