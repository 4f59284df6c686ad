// A flooding peer against the chat pane: messages handed over from another
// thread at a steady rate, as the data layer hands them, while a 5 ms timer
// on the GUI thread measures how long the thread is kept from its events.
// Three loads: 10,000 short texts a second for 20 s, 2,000 texts of 10 KiB
// without spaces in 0.23 s, and a history of 200,000 rows handed over at
// once on entry. Beside each, the floor: the same texts appended to a plain
// text view (`QPlainTextEdit`), one block a message.
//
//   nvclass-bench-chatlog-flood [flood|burst|history] [pane|floor]
// (no arguments: every load with both, each in a process of its own)

#include "../common/OwnProcesses.h"
#include "../common/ResidentMemory.h"
#include "BenchArguments.h"
#include "app/Nexus.h"
#include "core/Resources.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Load
{
    const char* name;
    int count;
    int durationMs; // 0: all at once
    int length;
};

const Load kLoads[] = {
    { "flood", 200000, 20000, 12 },
    { "burst", 2000, 230, 10240 },
    { "history", 200000, 0, 40 },
};

QString Text(int i, int length)
{
    QString text = QStringLiteral("m%1-").arg(i);
    if (length > text.size())
        text += QString(length - text.size(), QLatin1Char('x'));
    return text;
}

// Calls `deliver` for message i at its time, from a thread of its own.
class Feeder : public QObject
{
public:
    Feeder(const Load& load, std::function<void(int)> deliver)
        : m_load(load)
        , m_deliver(std::move(deliver))
    { }

    void start()
    {
        m_clock.start();
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            const qint64 due = m_load.durationMs == 0
                ? m_load.count
                : std::min<qint64>(
                    m_load.count, m_load.count * m_clock.elapsed() / m_load.durationMs + 1);
            for (; m_dwSent < due; ++m_dwSent)
                m_deliver(int(m_dwSent));
            if (m_dwSent == m_load.count)
                timer->stop();
        });
        timer->start(1);
    }

private:
    Load m_load;
    std::function<void(int)> m_deliver;
    qint64 m_dwSent = 0;
    QElapsedTimer m_clock;
};

int Run(const Load& load, bool pane)
{
    RegisterResources();
    Nexus::Instance()->Starting();
    ChatWidget chat;
    QPlainTextEdit floor;
    QWidget* shown = pane ? static_cast<QWidget*>(&chat) : &floor;
    shown->resize(300, 600);
    shown->show();
    QCoreApplication::processEvents();
    const long before = ResidentKiB();

    int delivered = 0;
    std::function<void(int)> deliver;
    if (pane && load.durationMs == 0) {
        deliver = [&chat, &load](int i) {
            emit chat.ShowChatMsg(QStringLiteral("flooder"), Text(i, load.length), 0);
        };
    } else if (pane) {
        deliver = [&chat, &load](int i) {
            emit chat.DirectShowChatMsg(QStringLiteral("flooder"), Text(i, load.length), 0);
        };
    } else {
        deliver = [&floor, &load, &delivered](int i) {
            QMetaObject::invokeMethod(&floor, [&floor, &delivered, &load, i] {
                floor.appendPlainText(Text(i, load.length));
                ++delivered;
            });
        };
    }
    const auto done = [&] {
        if (!pane)
            return delivered == load.count;
        ChatLog* log = chat.m_chatLog;
        return log->lineCount() > 0 && !log->hasNewLines()
            && log->lastLine()->firstCellText() == Text(load.count - 1, load.length);
    };

    QThread thread;
    Feeder feeder(load, deliver);
    feeder.moveToThread(&thread);
    thread.start();
    qint64 worst = 0;
    QElapsedTimer tick;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    QObject::connect(&meter, &QTimer::timeout, [&] { worst = std::max(worst, tick.restart()); });
    QElapsedTimer clock;
    clock.start();
    tick.start();
    meter.start(5);
    QMetaObject::invokeMethod(&feeder, [&feeder] { feeder.start(); });
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 total = clock.elapsed();
    thread.quit();
    thread.wait();
    std::printf("%-8s %-6s worst stall %6lld ms, all shown after %6lld ms (feed %5d ms), "
                "memory +%ld MiB\n",
        load.name, pane ? "pane" : "floor", static_cast<long long>(worst),
        static_cast<long long>(total), load.durationMs, (ResidentKiB() - before) / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BenchArguments arguments(argc, argv, "[flood|burst|history pane|floor]   (every load with both by default)");
    const QString name = arguments.TakeWord({ QStringLiteral("flood"), QStringLiteral("burst"),
                                               QStringLiteral("history") }, QString());
    const QString side = arguments.TakeWord({ QStringLiteral("pane"), QStringLiteral("floor") }, QString());
    arguments.Finish();
    if (name.isEmpty() != side.isEmpty())
        arguments.Refuse(QStringLiteral("a load needs its side, and a side its load"));
    if (!name.isEmpty()) {
        QApplication app(argc, argv);
        for (const Load& load : kLoads) {
            if (name == QLatin1String(load.name))
                return Run(load, side == QLatin1String("pane"));
        }
    }
    QCoreApplication app(argc, argv);
    QStringList loads;
    for (const Load& load : kLoads)
        loads << QString::fromLatin1(load.name);
    return RunEachInOwnProcess(loads, { "pane", "floor" });
}
