// Participant list benchmark, in a window on screen (run it under Xvfb or a
// desktop, not offscreen): a room of N participants (1 teacher, the rest
// students) as the teacher sees it. For each N it measures, until the list
// has been painted: filling the whole list as the registry fills it, one
// student entering the full list (one at a time, several in turn), one
// presence change and one speaking change. Beside it, in the same run, the
// floor: a list built the way a long list should be, a QListView over a
// model with a delegate that paints each row (round avatar, name, presence
// dot), filled and entered the same way. Wall time and the GUI thread's CPU
// time (on a shared machine the wall time is partly other processes').
//
// Beside the GUI thread's CPU time, the minor page faults it took (first
// touches of fresh memory): on a shared virtual machine their cost grows
// with other processes' load, and with them the CPU time of the same work.
//
//   nvclass-bench-participants [runs] [sizes...]
//   median of `runs` (default 5) at each size (default 200 1000 5000)

#include "BenchArguments.h"
#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "window/MainWindow.h"
#include "window/participants/UserList.h"

#include "../common/ThreadFaults.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kTeacher = 1;
constexpr int kEntries = 20; // single entries measured after each fill

struct Cost
{
    double wallMs = 0;
    double cpuMs = 0;
    double faults = 0; // the GUI thread's minor page faults
};

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Middle(std::vector<Cost> costs, double Cost::*member)
{
    std::sort(costs.begin(), costs.end(),
        [&](const Cost& a, const Cost& b) { return a.*member < b.*member; });
    return costs[costs.size() / 2].*member;
}

Cost Median(const std::vector<Cost>& costs)
{
    return { Middle(costs, &Cost::wallMs), Middle(costs, &Cost::cpuMs),
        Middle(costs, &Cost::faults) };
}

double WorstWall(const std::vector<Cost>& costs)
{
    double worst = 0;
    for (const Cost& cost : costs)
        worst = std::max(worst, cost.wallMs);
    return worst;
}

// Counts the paints a widget gets.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* widget)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// From the work's start until `painted` has been painted after it.
template <typename Work> Cost UntilPainted(QWidget* painted, Work work)
{
    PaintWatch watch(painted);
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    const long faults = ThreadMinorFaults();
    work();
    while (watch.paints == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return { timer.nsecsElapsed() / 1e6, ThreadCpuMs() - cpu,
        double(ThreadMinorFaults() - faults) };
}

void WaitExposed(QWidget* window)
{
    window->show();
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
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

struct Costs
{
    Cost fill;
    std::vector<Cost> entries;
    Cost presence;
    Cost speaking;
};

// The floor's rows: a name and a presence state each.
class FloorModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : int(m_names.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_names.at(index.row())) : QVariant();
    }
    void Add(const QString& name)
    {
        beginInsertRows(QModelIndex(), m_names.size(), m_names.size());
        m_names << name;
        endInsertRows();
    }

private:
    QStringList m_names;
};

// Paints a row as the client's does: the hover grey, a round avatar, a
// presence dot on it and the name elided to the row.
class FloorDelegate : public QStyledItemDelegate
{
public:
    FloorDelegate()
        : m_avatar(QStringLiteral(":resource/userlist/default_avatar.png"))
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        painter->save();
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(option.rect, QColor(0xee, 0xee, 0xee));
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect avatar(option.rect.x() + 12, option.rect.y() + 10, 41, 41);
        QPainterPath circle;
        circle.addEllipse(avatar);
        painter->setClipPath(circle);
        painter->drawPixmap(avatar, m_avatar);
        painter->setClipping(false);
        painter->setBrush(QColor(0x4c, 0xaf, 0x50));
        painter->drawEllipse(QRect(avatar.x() + 27, avatar.y() + 27, 12, 12));
        painter->setPen(QColor(0x33, 0x33, 0x33));
        const QRect name(avatar.right() + 10, option.rect.y(), option.rect.width() - 90,
            option.rect.height());
        painter->drawText(name, Qt::AlignVCenter,
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, name.width()));
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(190, 60);
    }

private:
    QPixmap m_avatar;
};

Costs FloorRun(int participants)
{
    Costs costs;
    QWidget window;
    window.resize(1366, 768);
    FloorModel model;
    FloorDelegate delegate;
    QListView list(&window);
    list.setGeometry(0, 80, 191, 640);
    list.setUniformItemSizes(true);
    list.setItemDelegate(&delegate);
    list.setModel(&model);
    WaitExposed(&window);
    costs.fill = UntilPainted(list.viewport(), [&] {
        for (int uid = 1; uid <= participants; ++uid)
            model.Add(QStringLiteral("学员%1").arg(uid));
    });
    for (int i = 1; i <= kEntries; ++i) {
        costs.entries.push_back(UntilPainted(list.viewport(),
            [&] { model.Add(QStringLiteral("学员%1").arg(participants + i)); }));
    }
    return costs;
}

Costs ListRun(int participants)
{
    Costs costs;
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
        WaitExposed(&window);
        QWidget* painted = list.viewport();
        costs.fill = UntilPainted(painted, [&] {
            for (const UserInfoPtr& user : data->Users())
                list.OnUserLogin(user);
        });
        for (int i = 1; i <= kEntries; ++i) {
            const UserInfoPtr student = Participant(participants + i, ActionMicOff, 1);
            data->PutUser(student);
            costs.entries.push_back(UntilPainted(painted, [&] { list.OnUserLogin(student); }));
        }
        // A row on screen, so that its change is painted.
        const int shown = 3;
        costs.presence = UntilPainted(painted, [&] { list.OnUserStateChanged(shown, 3); });
        const UserInfoPtr talking = Participant(shown, ActionMicOn, 3);
        data->PutUser(talking);
        costs.speaking = UntilPainted(painted, [&] { list.OnAuthStateChanged(talking); });
    }
    Nexus::ReleaseInstance();
    return costs;
}

void Print(const char* what, const Cost& cost, int rows = 0)
{
    std::printf("%-40s %10.2f %10.2f %8.0f", what, cost.wallMs, cost.cpuMs, cost.faults);
    if (rows > 0)
        std::printf("   (%.3f ms CPU a row)", cost.cpuMs / rows);
    std::printf("\n");
}

void PrintEntries(const char* what, const std::vector<Cost>& entries)
{
    const Cost median = Median(entries);
    std::printf("%-40s %10.2f %10.2f %8.0f   (worst %.2f ms wall)\n", what, median.wallMs,
        median.cpuMs, median.faults, WorstWall(entries));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchArguments arguments(argc, argv, "[runs] [participants...]   (5 runs at 200 1000 5000 by default)");
    const int runs = arguments.TakeCount(5);
    std::vector<int> sizes;
    for (const int size : arguments.TakeCounts())
        sizes.push_back(size);
    if (sizes.empty())
        sizes = { 200, 1000, 5000 };
    RegisterResources();
    for (const int participants : sizes) {
        std::vector<Cost> fill, entry, presence, speaking, floorFill, floorEntry;
        for (int run = 0; run < runs; ++run) {
            const Costs list = ListRun(participants);
            fill.push_back(list.fill);
            entry.insert(entry.end(), list.entries.begin(), list.entries.end());
            presence.push_back(list.presence);
            speaking.push_back(list.speaking);
            const Costs floor = FloorRun(participants);
            floorFill.push_back(floor.fill);
            floorEntry.insert(floorEntry.end(), floor.entries.begin(), floor.entries.end());
        }
        std::printf("participants: %d, median of %d runs, until painted (ms: wall, thread CPU; "
                    "the GUI thread's minor page faults)\n",
            participants, runs);
        const Cost floorCost = Median(floorFill);
        const Cost fillCost = Median(fill);
        Print("floor: list view, model, painted rows", floorCost, participants);
        Print("filling the list", fillCost, participants);
        PrintEntries("floor: one more entering", floorEntry);
        PrintEntries("one student entering the full list", entry);
        Print("one presence change", Median(presence));
        Print("one speaking change", Median(speaking));
        std::printf("list / floor: wall x%.1f, CPU x%.1f\n\n", fillCost.wallMs / floorCost.wallMs,
            fillCost.cpuMs / floorCost.cpuMs);
        std::fflush(stdout);
    }
    return 0;
}
