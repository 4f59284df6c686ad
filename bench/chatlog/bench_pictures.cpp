// Peers' large pictures against the chat pane: 50 PNGs of 40 megapixels
// (8000 x 5000, the most the client decodes), each a picture row read off
// the GUI thread at the size the row shows it, handed over at the rates the
// service relays: its chat burst of 50 at once, and 20 a second. A 5 ms
// timer on the GUI thread measures how long the thread is kept from its
// events (on the wall clock and in its own CPU time), and the resident
// memory is sampled every 5 ms. Beside it, the floor of Qt's own reader: the
// same files decoded whole and then scaled (QImageReader::setScaledSize),
// on as many threads, each result shown in a label.
//
//   nvclass-bench-chatlog-pictures [burst|steady] [pane|qt]
// (no arguments: every load with both, each in a process of its own)

#include "../common/OwnProcesses.h"
#include "../common/ResidentMemory.h"
#include "BenchArguments.h"
#include "app/Nexus.h"
#include "core/Resources.h"
#include "ui/chatArea/ChatLine.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/Image.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kPictures = 50;
const QSize kPictureSize(8000, 5000);
const QSize kShown(100, 62);

struct Load
{
    const char* name;
    int perSecond; // 0: all at once
};

const Load kLoads[] = { { "burst", 0 }, { "steady", 20 } };

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

// A picture with detail in every row (a photograph's worth of work for the
// decoder), written once and copied under 50 names.
QStringList WritePictures(const QString& folder)
{
    QImage image(kPictureSize, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            row[x * 3] = uchar(x ^ y);
            row[x * 3 + 1] = uchar((x * y) >> 6);
            row[x * 3 + 2] = uchar(x + 3 * y);
        }
    }
    const QString first = QDir(folder).filePath(QStringLiteral("picture0.png"));
    image.save(first, "PNG", 90);
    QStringList paths { first };
    for (int i = 1; i < kPictures; ++i) {
        paths << QDir(folder).filePath(QStringLiteral("picture%1.png").arg(i));
        QFile::copy(first, paths.last());
    }
    return paths;
}

int ShownInPane(const ChatLog& log)
{
    int shown = 0;
    for (int row = 0; row < log.lineCount(); ++row) {
        const ChatLinePtr line = log.lineAt(row);
        for (int column = 0; line && column < line->columnCount(); ++column) {
            const auto* image = dynamic_cast<const Image*>(line->cellAt(column));
            shown += image && !image->pictureSize().isEmpty() && !image->isBroken();
        }
    }
    return shown;
}

int Run(const Load& load, bool pane)
{
    RegisterResources();
    Nexus::Instance()->Starting();
    QTemporaryDir folder;
    const QStringList paths = WritePictures(folder.path());
    ChatWidget chat;
    QLabel floor;
    QWidget* shownIn = pane ? static_cast<QWidget*>(&chat) : &floor;
    shownIn->resize(300, 600);
    shownIn->show();
    QCoreApplication::processEvents();
    const long before = ResidentKiB();

    std::atomic<int> decoded { 0 };
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    const auto deliver = [&](int i) {
        if (pane) {
            chat.ShowImageMessage(paths.at(i), QStringLiteral("peer"), kShown, false, false);
            return;
        }
        QtConcurrent::run(&pool, [&, i] {
            QImageReader reader(paths.at(i));
            reader.setScaledSize(kShown);
            const QImage image = reader.read();
            QMetaObject::invokeMethod(&floor, [&, image] {
                floor.setPixmap(QPixmap::fromImage(image));
                ++decoded;
            });
        });
    };
    const auto done = [&] {
        return pane ? ShownInPane(*chat.m_chatLog) == kPictures : decoded == kPictures;
    };

    qint64 worstWall = 0;
    double worstCpu = 0;
    long peak = before;
    QElapsedTimer tick;
    double cpuAtTick = ThreadCpuMs();
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        worstWall = std::max(worstWall, tick.restart());
        const double cpu = ThreadCpuMs();
        worstCpu = std::max(worstCpu, cpu - cpuAtTick);
        cpuAtTick = cpu;
        peak = std::max(peak, ResidentKiB());
    });
    int sent = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const qint64 due = load.perSecond == 0
            ? kPictures
            : std::min<qint64>(kPictures, clock.elapsed() * load.perSecond / 1000 + 1);
        for (; sent < due; ++sent)
            deliver(sent);
        if (sent == kPictures)
            feeder.stop();
    });
    tick.start();
    meter.start(5);
    feeder.start(1);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 total = clock.elapsed();
    pool.waitForDone();
    std::printf("%-7s %-5s worst stall %5lld ms (GUI thread CPU %6.1f ms), all shown after "
                "%6lld ms, memory peak +%ld MiB\n",
        load.name, pane ? "pane" : "qt", static_cast<long long>(worstWall), worstCpu,
        static_cast<long long>(total), (peak - before) / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchArguments arguments(argc, argv, "[burst|steady pane|qt]   (every load with both by default)");
    const QString name = arguments.TakeWord(
        { QStringLiteral("burst"), QStringLiteral("steady") }, QString());
    const QString side
        = arguments.TakeWord({ QStringLiteral("pane"), QStringLiteral("qt") }, QString());
    arguments.Finish();
    if (name.isEmpty() != side.isEmpty())
        arguments.Refuse(QStringLiteral("a load needs its side, and a side its load"));
    if (!name.isEmpty()) {
        QApplication app(argc, argv);
        for (const Load& load : kLoads) {
            if (name == QLatin1String(load.name))
                return Run(load, side == QLatin1String("pane"));
        }
        return 2;
    }
    QCoreApplication app(argc, argv);
    QStringList loads;
    for (const Load& load : kLoads)
        loads << QString::fromLatin1(load.name);
    return RunEachInOwnProcess(loads, { "pane", "qt" });
}
