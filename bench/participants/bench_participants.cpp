// Participant list benchmark: a room of 200 participants (1 teacher, 199
// students) seen by the teacher. It measures building the whole list as the
// registry fills it, one presence change and one speaking change (each a new
// record for one participant), next to the floor: the same tree filled with
// plain one-label rows.
//
//   nvclass-bench-participants [runs]    median of `runs` (default 7)

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "window/MainWindow.h"
#include "window/participants/UserList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kParticipants = 200;
constexpr int kTeacher = 1;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

UserInfoPtr Participant(int uid, int action, int status)
{
    auto user = UserInfoPtr::create();
    user->m_dwUid = uid;
    user->m_dwRole = uid == kTeacher ? RoleTeacher : RoleStudent;
    user->m_dwPermission = PermissionMicrophone | PermissionChat;
    user->m_dwActionStatus = action;
    user->m_dwUserStatus = status;
    user->m_strUserName = QStringLiteral("学员%1").arg(uid);
    return user;
}

template <typename Work> double Milliseconds(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

double FloorBuild()
{
    QTreeWidget tree;
    tree.resize(191, 700);
    return Milliseconds([&tree] {
        for (int uid = 1; uid <= kParticipants; ++uid) {
            auto* item = new QTreeWidgetItem;
            item->setSizeHint(0, QSize(190, 60));
            tree.addTopLevelItem(item);
            tree.setItemWidget(item, 0, new QLabel(QStringLiteral("学员%1").arg(uid)));
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    RegisterResources();
    std::vector<double> build, presence, speaking, floor;
    for (int run = 0; run < runs; ++run) {
        Nexus::Instance()->Starting();
        DataManager* data = Nexus::GetDataManager();
        data->m_dwUserId = kTeacher;
        data->m_dwUserRole = RoleTeacher;
        for (int uid = 1; uid <= kParticipants; ++uid)
            data->PutUser(Participant(uid, ActionMicOff, 1));
        {
            MainWindow window;
            window.RegisterNexusObjects();
            window.resize(1366, 768);
            window.Left().UpdateUIByRole();
            window.Left().SetupLayout(&window);
            UserList& list = window.Left().Participants();
            build.push_back(Milliseconds([&] {
                for (const UserInfoPtr& user : data->Users())
                    list.OnUserLogin(user);
            }));
            presence.push_back(
                Milliseconds([&] { list.OnUserStateChanged(kParticipants / 2, 3); }));
            const UserInfoPtr talking = Participant(kParticipants / 2, ActionMicOn, 3);
            data->PutUser(talking);
            speaking.push_back(Milliseconds([&] { list.OnAuthStateChanged(talking); }));
        }
        Nexus::ReleaseInstance();
        floor.push_back(FloorBuild());
    }
    std::printf("participants: %d, median of %d runs\n", kParticipants, runs);
    std::printf("floor: tree of plain label rows   %8.2f ms\n", Median(floor));
    std::printf("building the list                 %8.2f ms (%.3f ms a row)\n", Median(build),
        Median(build) / kParticipants);
    std::printf("one presence change               %8.3f ms\n", Median(presence));
    std::printf("one speaking change               %8.3f ms\n", Median(speaking));
    return 0;
}
