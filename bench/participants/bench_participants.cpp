// Participant list benchmark: a room of N participants (1 teacher, the rest
// students) seen by the teacher, N = 200 and 1000. It measures building the
// whole list as the registry fills it, one presence change and one speaking
// change (each a new record for one participant), next to the floor: the
// same tree filled with plain one-label rows. Wall time and the thread's
// CPU time (on a shared machine the wall time is partly other processes').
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
#include <ctime>
#include <vector>

namespace {

constexpr int kTeacher = 1;

struct Cost
{
    double wallMs = 0;
    double cpuMs = 0;
};

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

Cost Median(std::vector<Cost> costs)
{
    const auto middle = [&](double Cost::*member) {
        std::sort(costs.begin(), costs.end(),
            [&](const Cost& a, const Cost& b) { return a.*member < b.*member; });
        return costs[costs.size() / 2].*member;
    };
    return { middle(&Cost::wallMs), middle(&Cost::cpuMs) };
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

// Until the rows are laid out and the events they posted are handled.
template <typename Work> Cost Measure(Work work)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    work();
    QCoreApplication::processEvents();
    return { timer.nsecsElapsed() / 1e6, ThreadCpuMs() - cpu };
}

Cost FloorBuild(int participants)
{
    QTreeWidget tree;
    tree.resize(191, 700);
    return Measure([&] {
        for (int uid = 1; uid <= participants; ++uid) {
            auto* item = new QTreeWidgetItem;
            item->setSizeHint(0, QSize(190, 60));
            tree.addTopLevelItem(item);
            tree.setItemWidget(item, 0, new QLabel(QStringLiteral("学员%1").arg(uid)));
        }
    });
}

struct ListCosts
{
    Cost build;
    Cost presence;
    Cost speaking;
};

ListCosts ListBuild(int participants)
{
    ListCosts costs;
    Nexus::Instance()->Starting();
    DataManager* data = Nexus::GetDataManager();
    data->m_dwUserId = kTeacher;
    data->m_dwUserRole = RoleTeacher;
    for (int uid = 1; uid <= participants; ++uid)
        data->PutUser(Participant(uid, ActionMicOff, 1));
    {
        MainWindow window;
        window.RegisterNexusObjects();
        window.resize(1366, 768);
        window.Left().UpdateUIByRole();
        window.Left().SetupLayout(&window);
        UserList& list = window.Left().Participants();
        // What making the window left pending (polishing every other pane)
        // is not the list's.
        QCoreApplication::processEvents();
        costs.build = Measure([&] {
            for (const UserInfoPtr& user : data->Users())
                list.OnUserLogin(user);
        });
        costs.presence = Measure([&] { list.OnUserStateChanged(participants / 2, 3); });
        const UserInfoPtr talking = Participant(participants / 2, ActionMicOn, 3);
        data->PutUser(talking);
        costs.speaking = Measure([&] { list.OnAuthStateChanged(talking); });
    }
    Nexus::ReleaseInstance();
    return costs;
}

void Print(const char* what, const Cost& cost, int rows = 0)
{
    std::printf("%-34s %9.2f %9.2f", what, cost.wallMs, cost.cpuMs);
    if (rows > 0)
        std::printf("   (%.3f ms CPU a row)", cost.cpuMs / rows);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    RegisterResources();
    for (const int participants : { 200, 1000 }) {
        std::vector<Cost> build, presence, speaking, floor;
        for (int run = 0; run < runs; ++run) {
            const ListCosts list = ListBuild(participants);
            build.push_back(list.build);
            presence.push_back(list.presence);
            speaking.push_back(list.speaking);
            floor.push_back(FloorBuild(participants));
        }
        std::printf(
            "participants: %d, median of %d runs (ms: wall, thread CPU)\n", participants, runs);
        const Cost floorCost = Median(floor);
        const Cost buildCost = Median(build);
        Print("floor: tree of plain label rows", floorCost, participants);
        Print("building the list", buildCost, participants);
        Print("one presence change", Median(presence));
        Print("one speaking change", Median(speaking));
        std::printf("list / floor: wall x%.1f, CPU x%.1f\n\n", buildCost.wallMs / floorCost.wallMs,
            buildCost.cpuMs / floorCost.cpuMs);
    }
    return 0;
}
