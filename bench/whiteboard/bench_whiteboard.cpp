// Whiteboard benchmark: the cost of receiving shapes, from the message text
// to the stacks of the WhiteboardModel.
//
//   history  one 352 message holding 20,000 pen strokes of 50 points over
//            20 whiteboards, a quarter of each board undone on the service
//   shapes   2,000 new-shape (321) messages of 50-point pen strokes, one by one
//
// Each is run for N and 2N inputs, with stroke smoothing on and off, every
// run in a process of its own so that its peak memory (VmHWM) is its own.
// Debug output is switched off, as in a client without file logging.
//
//   nvclass-bench-whiteboard [runs]        the table (median of `runs`, 3)
//   nvclass-bench-whiteboard --case history|shapes SCALE on|off

#include "BenchArguments.h"
#include "data/ClassroomMessage.h"
#include "data/WhiteboardMessages.h"
#include "whiteboard/WhiteboardModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QProcess>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

constexpr int kBoards = 20;
constexpr int kHistoryStrokes = 20000;
constexpr int kShapeMessages = 2000;
constexpr int kPoints = 50;
constexpr int kOwnId = 2102;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

// A kB figure of /proc/self/status, e.g. "VmRSS" or "VmHWM".
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QString ShapeId(int stroke)
{
    return QStringLiteral("5f3a9c1e-%1").arg(stroke, 8, 10, QLatin1Char('0'));
}

// A pen stroke as this client sends it; the points wander across the board.
QJsonObject Stroke(int stroke, const QString& whiteboardId)
{
    QJsonArray points;
    for (int i = 0; i < kPoints; ++i) {
        points.append(QJsonObject { { QStringLiteral("x"), (stroke * 7 + i * 13) % 800 },
            { QStringLiteral("y"), (stroke * 11 + i * 5) % 600 } });
    }
    return QJsonObject { { QStringLiteral("type"), QStringLiteral("pencil") },
        { QStringLiteral("shapeId"), ShapeId(stroke) },
        { QStringLiteral("whiteboardId"), whiteboardId },
        { QStringLiteral("color"), QStringLiteral("#EC2629") }, { QStringLiteral("thickness"), 3 },
        { QStringLiteral("points"), points } };
}

QString BoardId(int board)
{
    return QStringLiteral("wb-%1").arg(board);
}

QString HistoryMessage(int strokes)
{
    const int perBoard = strokes / kBoards;
    QJsonArray boards;
    for (int b = 0; b < kBoards; ++b) {
        QJsonArray shapes;
        for (int s = 0; s < perBoard; ++s)
            shapes.append(Stroke(b * perBoard + s, BoardId(b)));
        boards.append(QJsonObject { { QStringLiteral("whiteboardId"), BoardId(b) },
            { QStringLiteral("currentShapeId"), ShapeId(b * perBoard + perBoard * 3 / 4) },
            { QStringLiteral("shapeList"), shapes } });
    }
    QJsonObject data = ClassroomMessage::BaseData(
        QStringLiteral("r10001"), QString::number(kOwnId), ClassroomMessage::NowTimestamp());
    data.insert(QStringLiteral("whiteboards"), boards);
    return ClassroomMessage::Compose(
        MsgWhiteboardHistory, QStringLiteral("0"), QString::number(kOwnId), data);
}

QStringList ShapeMessages(int count)
{
    QStringList messages;
    for (int i = 0; i < count; ++i) {
        QJsonObject data = Stroke(i, BoardId(i % kBoards));
        data.insert(QStringLiteral("operatorId"), QStringLiteral("2103"));
        data.insert(QStringLiteral("roomId"), QStringLiteral("r10001"));
        messages << ClassroomMessage::Compose(
            MsgShape, QStringLiteral("2103"), QStringLiteral("r10001"), data);
    }
    return messages;
}

struct Result
{
    double jsonMs = 0; // message text to JSON (Qt's parser: the floor)
    double parseMs = 0; // JSON to whiteboard values
    double applyMs = 0; // values onto the stacks
    long entries = 0; // on the undo and redo stacks together
    long retainedKb = 0; // resident growth still held once the input is gone
    long peakKb = 0; // VmHWM of the process

    double OursMs() const { return parseMs + applyMs; }
    double TotalMs() const { return jsonMs + OursMs(); }
};

long Entries(WhiteboardModel& model)
{
    long entries = 0;
    for (int b = 0; b < kBoards; ++b) {
        for (ShapeStack* stack :
            { model.GetUndoStack(BoardId(b), false), model.GetRedoStack(BoardId(b), false) })
            entries += stack ? long(stack->size()) : 0;
    }
    return entries;
}

double Lap(QElapsedTimer& timer)
{
    const double ms = timer.nsecsElapsed() / 1e6;
    timer.restart();
    return ms;
}

// Text to values, timed. Runs on a thread of its own, as the data layer's
// reading does, so that the JSON it frees stays in that thread's heap.
template <typename Value>
std::optional<Value> Read(
    const QString& text, Result& result, std::optional<Value> (*parse)(const QJsonObject&, int))
{
    QElapsedTimer timer;
    timer.start();
    const QJsonObject envelope = ClassroomMessage::Parse(text);
    result.jsonMs += Lap(timer);
    std::optional<Value> value = parse(envelope, kOwnId);
    result.parseMs += Lap(timer);
    return value;
}

std::optional<QVector<BoardHistory>> ParseHistory(const QJsonObject& envelope, int)
{
    return WhiteboardMessages::ParseHistory(envelope);
}

void RunHistory(WhiteboardModel& model, int scale, Result& result)
{
    const QString text = HistoryMessage(kHistoryStrokes * scale);
    malloc_trim(0); // no leftovers of making the input for the timed part to sort out
    std::optional<QVector<BoardHistory>> history;
    std::thread([&] { history = Read(text, result, &ParseHistory); }).join();
    QElapsedTimer timer;
    timer.start();
    model.ApplyHistory(*history);
    result.applyMs = Lap(timer);
}

void RunShapes(WhiteboardModel& model, int scale, Result& result)
{
    const QStringList messages = ShapeMessages(kShapeMessages * scale);
    malloc_trim(0);
    QVector<ShapeRecord> records;
    std::thread([&] {
        for (const QString& text : messages)
            records.append(*Read(text, result, &WhiteboardMessages::ParseNewShape));
    }).join();
    QElapsedTimer timer;
    timer.start();
    for (const ShapeRecord& record : records)
        model.ApplyShape(record);
    result.applyMs = Lap(timer);
}

int RunCase(const QString& scenario, int scale, bool smoothing)
{
    WhiteboardModel model;
    model.SetSmoothing(smoothing);
    Result result;
    malloc_trim(0);
    const long before = StatusKb("VmRSS");
    if (scenario == QLatin1String("history"))
        RunHistory(model, scale, result);
    else
        RunShapes(model, scale, result);
    // The inputs are gone by now: what is left is the model's.
    malloc_trim(0);
    result.retainedKb = StatusKb("VmRSS") - before;
    result.entries = Entries(model);
    result.peakKb = StatusKb("VmHWM");
    std::printf("%.3f %.3f %.3f %ld %ld %ld\n", result.jsonMs, result.parseMs, result.applyMs,
        result.entries, result.retainedKb, result.peakKb);
    return 0;
}

bool Measure(const QString& scenario, int scale, bool smoothing, int runs, Result* result)
{
    QVector<Result> results;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--case"), scenario, QString::number(scale),
                smoothing ? QStringLiteral("on") : QStringLiteral("off") });
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return false;
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 6)
            return false;
        results.append(Result { fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(),
            fields[3].toLong(), fields[4].toLong(), fields[5].toLong() });
    }
    std::sort(results.begin(), results.end(),
        [](const Result& a, const Result& b) { return a.TotalMs() < b.TotalMs(); });
    *result = results[results.size() / 2];
    return true;
}

int RunTable(int runs)
{
    std::printf("whiteboard: parse + apply, %d-point pen strokes over %d boards, median of %d "
                "runs\n\n",
        kPoints, kBoards, runs);
    std::printf("%-7s %-6s %-4s %7s %8s %8s %8s %8s %8s %9s %8s %7s   %s\n", "input", "smooth",
        "size", "strokes", "entries", "json ms", "parse ms", "apply ms", "total ms", "us/stroke",
        "held MB", "peak MB", "2N/N: total ours held");
    for (const QString& scenario : { QStringLiteral("history"), QStringLiteral("shapes") }) {
        const int base = scenario == QLatin1String("history") ? kHistoryStrokes : kShapeMessages;
        for (const bool smoothing : { true, false }) {
            Result single;
            for (const int scale : { 1, 2 }) {
                Result result;
                if (!Measure(scenario, scale, smoothing, runs, &result)) {
                    std::fprintf(stderr, "a %s run failed\n", qPrintable(scenario));
                    return 1;
                }
                if (scale == 1)
                    single = result;
                const int strokes = base * scale;
                std::printf("%-7s %-6s %-4s %7d %8ld %8.1f %8.1f %8.1f %8.1f %9.2f %8.1f %7.1f",
                    qPrintable(scenario), smoothing ? "on" : "off", scale == 1 ? "N" : "2N",
                    strokes, result.entries, result.jsonMs, result.parseMs, result.applyMs,
                    result.TotalMs(), result.TotalMs() * 1000 / strokes, result.retainedKb / 1024.0,
                    result.peakKb / 1024.0);
                if (scale == 2)
                    std::printf("   %11.2f %4.2f %4.2f", result.TotalMs() / single.TotalMs(),
                        result.OursMs() / single.OursMs(),
                        double(result.retainedKb) / single.retainedKb);
                std::printf("\n");
            }
        }
    }
    std::printf("\njson: Qt's JSON parser, the floor. ours: parse + apply. held: resident memory\n"
                "the model keeps once the input is freed. 2N/N: the 2N input's figure over the\n"
                "N input's (2.00 is linear).\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(Quiet);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    BenchArguments arguments(argc, argv, "[runs]   (3 by default)");
    const QStringList args = app.arguments();
    // How the table runs each of its cases in a process of its own.
    if (args.size() == 5 && args[1] == QLatin1String("--case"))
        return RunCase(args[2], args[3].toInt(), args[4] == QLatin1String("on"));
    const int runs = arguments.TakeCount(3);
    arguments.Finish();
    return RunTable(runs);
}
