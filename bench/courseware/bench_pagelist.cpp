// Courseware page list benchmark: a lesson of 200 page pictures
// (1280 x 960 PNG) in the classroom window's list.
//
//   build   the 200 rows made and laid out, their pictures on disk, until
//           every row shows its picture (read off the GUI thread): wall
//           time and the GUI thread's CPU time
//   turn    one page turn from the room: the list's mark moves, the board
//           switches and the page picture is fitted and painted; to a page
//           not shown before, and back to one shown just before
//   floor   loading one page picture with QImageReader
//
//   nvclass-bench-pagelist [turns]      (200 turns by default)

#include "BenchArguments.h"
#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kPages = 200;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

// The resident memory in MiB, from /proc/self/status.
double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

QList<CourseWareInfoPtr> WritePages(const QString& folder)
{
    QList<CourseWareInfoPtr> pages;
    for (int i = 0; i < kPages; ++i) {
        QImage image(1280, 960, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 7 % 360, 40, 250));
        QPainter painter(&image);
        painter.setFont(QFont(QStringLiteral("Sans"), 80));
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Page %1").arg(i + 1));
        painter.end();
        auto page = CourseWareInfoPtr::create();
        page->m_strPresentationId = QStringLiteral("p%1").arg(i + 1);
        page->m_strWhiteboardId = QStringLiteral("w%1").arg(i + 1);
        page->m_strHeadPath = QStringLiteral("%1/page-%2.png").arg(folder).arg(i + 1);
        image.save(page->m_strHeadPath);
        pages << page;
    }
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchArguments arguments(argc, argv, "[turns]   (200 by default)");
    const int turns = arguments.TakeCount(200);
    arguments.Finish();
    QTemporaryDir home;
    SetUserDefaultsFile(home.filePath(QStringLiteral("bench.ini")));
    const QList<CourseWareInfoPtr> pages = WritePages(home.path());
    qInstallMessageHandler(Quiet);

    Nexus::Instance()->Starting();
    DataManager* data = Nexus::GetDataManager();
    for (int i = 0; i < pages.size(); ++i)
        data->InsertCourseWare(i, pages[i]);
    data->m_dwUserRole = RoleTeacher;
    data->SetPermission(PermissionWhiteboard);
    auto window = std::make_unique<MainWindow>();
    window->RegisterNexusObjects();
    window->resize(1366, 768);
    window->show();
    emit window->Middle().UserRoleGet(RoleTeacher);
    app.processEvents();
    PresentationList& list = window->Middle().Presentations();
    QWidget* board = window->Middle().findChild<QWidget*>(QStringLiteral("COURSE_SHOW_AREA"));

    const double before = ResidentMiB();
    QElapsedTimer clock;
    clock.start();
    const double cpuAtStart = ThreadCpuMs();
    for (int i = 0; i < pages.size(); ++i)
        list.AddPage(pages[i], i + 1, i == 0);
    list.OnSelfLogin();
    list.repaint();
    const double buildMs = clock.nsecsElapsed() / 1e6;
    const auto loading = [&] {
        return std::any_of(list.Items().begin(), list.Items().end(),
            [](const PresentationItem* item) { return item->Loading(); });
    };
    // Looked at every 5 ms from an event loop that sleeps in between: a
    // loop of processEvents() would spin and count as the GUI thread's time.
    QEventLoop shown;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &shown, [&] {
        if (!loading() || clock.elapsed() > 120000)
            shown.quit();
    });
    check.start(5);
    shown.exec();
    check.stop();
    const double shownMs = clock.nsecsElapsed() / 1e6;
    const double guiCpuMs = ThreadCpuMs() - cpuAtStart;
    const double rowsMiB = ResidentMiB() - before;

    const auto turn = [&](const CourseWareInfoPtr& page) {
        clock.restart();
        list.OnRemoteTrunPage(page);
        board->repaint();
        return clock.nsecsElapsed() / 1e6;
    };
    // To pages not shown before, then back and forth between two pages.
    QVector<double> turnMs;
    for (int t = 0; t < turns; ++t)
        turnMs << turn(pages[(t * 37 + 1) % pages.size()]);
    QVector<double> backMs;
    for (int t = 0; t < turns; ++t)
        backMs << turn(pages[t % 2]);

    QVector<double> floorMs;
    for (int t = 0; t < std::min(turns, kPages); ++t) {
        clock.restart();
        QImageReader reader(pages[t]->m_strHeadPath);
        const QImage image = reader.read();
        floorMs << clock.nsecsElapsed() / 1e6;
        if (image.isNull())
            return 1;
    }

    std::printf("pages %d, rows built and laid out: %.1f ms; every picture shown: %.1f ms, "
                "GUI thread CPU %.1f ms; %.1f MiB more resident\n",
        kPages, buildMs, shownMs, guiCpuMs, rowsMiB);
    std::printf("page turn to a new page: median %.2f ms, worst %.2f ms (%d turns)\n",
        Median(turnMs), *std::max_element(turnMs.begin(), turnMs.end()), turns);
    std::printf("page turn back to a page shown before: median %.2f ms, worst %.2f ms\n",
        Median(backMs), *std::max_element(backMs.begin(), backMs.end()));
    std::printf("floor, one page picture with QImageReader: median %.2f ms\n", Median(floorMs));
    window.reset();
    Nexus::ReleaseInstance();
    return 0;
}
