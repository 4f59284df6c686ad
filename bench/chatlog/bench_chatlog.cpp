// Chat log benchmark: a conversation of N rows of text (a picture row every
// 50) in the chat log view, next to a plain text view that follows the
// bottom as the same lines are appended (the floor). Measures the average
// time to append one row at several lengths, a scroll frame (scroll and
// repaint), a width change's relayout (its ticks and the cost of one tick)
// and the memory each row takes.
//
//   nvclass-bench-chatlog [rows]            both, each in a process of its own
//   nvclass-bench-chatlog rows chatlog|floor  one of them
// (rows: default 100000)

#include "../common/ResidentMemory.h"
#include "BenchArguments.h"
#include "core/Timings.h"
#include "ui/chatArea/ChatLine.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatText.h"
#include "ui/chatArea/Image.h"
#include "ui/chatArea/Spinner.h"
#include "ui/chatArea/TextDocumentPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kPictureEvery = 50;
constexpr int kWidth = 300;
constexpr int kHeight = 600;

QString MessageText(int i)
{
    static const char* const kWords[] = { "teacher", "please", "look", "at", "page", "three",
        "again", "and", "repeat", "the", "new", "words", "after", "me" };
    QString text;
    const int words = 3 + i % 9;
    for (int w = 0; w < words; ++w)
        text += QString::fromLatin1(kWords[(i * 7 + w) % 14]) + QLatin1Char(' ');
    return text + QString::number(i);
}

ChatLinePtr TextRow(const QString& text)
{
    auto line = std::make_shared<ChatLine>();
    line->appendCell(new ChatText(text, QFont(), ChatLineContent::KindBody, false), ColumnSpec {});
    return line;
}

ChatLinePtr PictureRow()
{
    auto line = std::make_shared<ChatLine>();
    line->appendCell(new Image(QSize(70, 52), QStringLiteral(":/resource/chat/x1/sending.png")),
        ColumnSpec { 70.0, ColumnPolicy::Fixed, CellAlign::Left });
    line->appendCell(
        new Spinner(QStringLiteral(":/resource/chat/x1/loading.png"), QSize(24, 24), 112.5),
        ColumnSpec { 24.0, ColumnPolicy::Fixed, CellAlign::Right });
    return line;
}

struct Figures
{
    std::vector<std::pair<int, double>> appendMs; // rows so far, ms per append
    double worstBlockMs = 0; // the slowest block of 1000 appends, ms per append
    double scrollFrameMs = 0;
    double worstScrollFrameMs = 0;
    long bytesPerRow = 0;
};

// Appends in blocks and records the average time per append of each block
// that ends at one of the reported lengths.
void MeasureAppends(int rows, const std::function<void(int)>& append, Figures* figures)
{
    const std::vector<int> marks { 1000, 10000, 50000, 100000, rows };
    QElapsedTimer timer;
    const int block = 1000;
    for (int start = 0; start < rows; start += block) {
        const int end = std::min(rows, start + block);
        timer.start();
        for (int i = start; i < end; ++i)
            append(i);
        const double ms = timer.nsecsElapsed() / 1e6 / (end - start);
        figures->worstBlockMs = std::max(figures->worstBlockMs, ms);
        if (std::find(marks.begin(), marks.end(), end) != marks.end()
            && (figures->appendMs.empty() || figures->appendMs.back().first != end))
            figures->appendMs.emplace_back(end, ms);
        QCoreApplication::processEvents();
    }
}

// Scroll frames: small steps and jumps through the whole conversation, each
// painted at once.
void MeasureScrolling(QAbstractScrollArea* view, Figures* figures)
{
    QScrollBar* bar = view->verticalScrollBar();
    QRandomGenerator random(7);
    QElapsedTimer timer;
    double total = 0;
    const int frames = 400;
    for (int i = 0; i < frames; ++i) {
        const int value
            = i % 4 == 0 ? random.bounded(bar->maximum() + 1) : std::max(0, bar->value() - 30);
        timer.start();
        bar->setValue(value);
        view->viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        figures->worstScrollFrameMs = std::max(figures->worstScrollFrameMs, ms);
    }
    figures->scrollFrameMs = total / frames;
}

Figures BenchChatLog(int rows)
{
    Figures figures;
    ChatLog log;
    log.resize(kWidth, kHeight);
    log.show();
    QCoreApplication::processEvents();
    const long before = ResidentKiB();
    MeasureAppends(
        rows,
        [&log](int i) {
            log.appendLine(
                i % kPictureEvery == kPictureEvery - 1 ? PictureRow() : TextRow(MessageText(i)));
        },
        &figures);
    QCoreApplication::processEvents();
    figures.bytesPerRow = (ResidentKiB() - before) * 1024 / rows;
    MeasureScrolling(&log, &figures);

    // A width change: the relayout's ticks, run back to back.
    Timings::Instance().chatRelayoutMs = 0;
    int ticks = 0;
    double worstTick = 0;
    QElapsedTimer tick;
    bool finished = false;
    QObject::connect(&log, &ChatLog::workerTimeoutFinished, [&finished] { finished = true; });
    log.resize(kWidth + 40, kHeight);
    QElapsedTimer total;
    total.start();
    while (!finished) {
        tick.start();
        QMetaObject::invokeMethod(&log, "onWorkerTimeout");
        worstTick = std::max(worstTick, tick.nsecsElapsed() / 1e6);
        ++ticks;
    }
    const double totalMs = total.nsecsElapsed() / 1e6;
    std::printf("chat log, %d rows:\n", rows);
    for (const auto& [count, ms] : figures.appendMs)
        std::printf("  append, around row %6d: %.3f ms per row\n", count, ms);
    std::printf("  append, slowest block of 1000 rows: %.3f ms per row\n", figures.worstBlockMs);
    std::printf("  scroll frame: %.2f ms on average, %.2f ms at worst\n", figures.scrollFrameMs,
        figures.worstScrollFrameMs);
    std::printf("  width change: %d ticks of 51 rows (expected %d), %.2f ms per tick on "
                "average, %.2f ms at worst\n",
        ticks, (rows + 49) / 50, totalMs / ticks, worstTick);
    std::printf("  memory: %ld bytes per row; %d text documents made, %d rows on screen\n",
        figures.bytesPerRow, TextDocumentPool::storage().madeCount(),
        int(log.visibleLines().size()));
    return figures;
}

// The floor: a plain, read-only text view that follows the bottom as lines
// are appended, one line a message (a picture as a placeholder line).
void BenchTextView(int rows)
{
    Figures figures;
    QPlainTextEdit view;
    view.setReadOnly(true);
    view.resize(kWidth, kHeight);
    view.show();
    QCoreApplication::processEvents();
    const long before = ResidentKiB();
    MeasureAppends(
        rows,
        [&view](int i) {
            view.appendPlainText(i % kPictureEvery == kPictureEvery - 1
                    ? QStringLiteral("[picture]")
                    : MessageText(i));
        },
        &figures);
    QCoreApplication::processEvents();
    figures.bytesPerRow = (ResidentKiB() - before) * 1024 / rows;
    const bool followed = view.verticalScrollBar()->value() == view.verticalScrollBar()->maximum();
    MeasureScrolling(&view, &figures);
    std::printf("plain text view floor, %d rows (%s the bottom):\n", rows,
        followed ? "following" : "NOT following");
    for (const auto& [count, ms] : figures.appendMs)
        std::printf("  append, around row %6d: %.3f ms per row\n", count, ms);
    std::printf("  append, slowest block of 1000 rows: %.3f ms per row\n", figures.worstBlockMs);
    std::printf("  scroll frame: %.2f ms on average, %.2f ms at worst\n", figures.scrollFrameMs,
        figures.worstScrollFrameMs);
    std::printf("  memory: %ld bytes per row\n", figures.bytesPerRow);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchArguments arguments(argc, argv, "[rows] [chatlog|floor]   (100000 rows and both by default)");
    const int rows = arguments.TakeCount(100000, 100);
    const QString mode = arguments.TakeWord({ QStringLiteral("chatlog"), QStringLiteral("floor") }, QString());
    arguments.Finish();
    if (mode == QLatin1String("chatlog")) {
        BenchChatLog(rows);
    } else if (mode == QLatin1String("floor")) {
        BenchTextView(rows);
    } else {
        // Apart, so that neither reuses the memory the other freed.
        for (const char* part : { "chatlog", "floor" }) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.start(QCoreApplication::applicationFilePath(),
                { QString::number(rows), QString::fromLatin1(part) });
            process.waitForFinished(-1);
        }
    }
    return 0;
}
