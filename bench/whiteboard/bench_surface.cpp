// Whiteboard surface benchmark: the stroke fitting, the repaint of a full
// board and the local pen's latency, each next to its floor.
//
//   fitting   a stroke of 100, 1,000 and 10,000 points fitted once (as a
//             stroke from a peer is) and point by point (as a stroke being
//             drawn is, its whole path built after each point, as a repaint
//             asks for it): the cost per point, which stays flat when the
//             fitting is linear
//   (the latency and the fitting are counted in this thread's CPU time
//   too: on a shared machine a short span's wall time is mostly others')
//   repaint   a board of 5,000 and 20,000 shapes (rectangles, lines, texts
//             and smoothed 50-point strokes) on a 1000 x 640 surface: the
//             first frame (the shapes drawn into the board's images), a
//             frame after that, and the floor: the same shapes drawn once by
//             a bare QPainter into a QImage
//   latency   from a mouse move to the painted segment of a stroke being
//             drawn on a board of 5,000 shapes, over a 300-point stroke
//   board     a board of 1,000, 10,000 and 100,000 shapes (sizes can be
//             given), each as it is met in a lesson:
//               first frame: the board shown anew until it is all drawn,
//               beside the floor (the same shapes drawn once by a bare
//               painter), and the longest the GUI thread did not answer
//               meanwhile, on the wall clock and in its own CPU time (the
//               wall clock counts every other process's turn too), with
//               the minor page faults of that longest turn (first touches
//               of fresh memory, whose cost grows with the machine's load)
//               undo: the own undo, until repainted, the 53rd to the 60th
//               in a row (below every picture the board keeps), with
//               smoothing on, and with it off, where a free-hand stroke is
//               52 entries of the stack
//               erase: a peer's erase of one shape from the lower half of
//               the stack, until repainted
//               beside each undo and erase its floor: a bare painter
//               drawing again, clipped to where the shape taken away lay,
//               the shapes that lie there (below it, for an undo)
//
//   nvclass-bench-whiteboard-surface [runs] [part ...] [--sizes N,N,N]
//                                    [--first-frame]
//     runs   median of `runs`, 5 by default
//     part   fitting, repaint, latency or board; all of them by default
//     --first-frame   the board part measures the first frame only
// Run with QT_QPA_PLATFORM=offscreen, or under an X server.

#include "BenchArguments.h"
#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "data/DataManager.h"
#include "whiteboard/BoardAction.h"
#include "whiteboard/CurveGenerate.h"
#include "whiteboard/surface/WhiteBoardWidget.h"

#include "../common/ThreadFaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

const QSize kSurface(1000, 640);
const QString kBoard = QStringLiteral("bench-board");

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

// Time this thread ran, in ms: on a shared machine the wall time of a
// short span is mostly the time other processes ran.
double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Percentile(QVector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(int(values.size() - 1), int(values.size() * share))];
}

QVector<QPoint> StrokePoints(int count, int seed)
{
    QVector<QPoint> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) {
        points << QPoint(40 + (seed * 37 + i * 3) % 720 + int(30 * std::sin(i / 11.0)),
            40 + (seed * 23) % 500 + int(40 * std::cos(i / 17.0 + seed)));
    }
    return points;
}

double FitOnceMs(int points)
{
    CurveGenerate curves;
    curves.set_canvas_size(kSurface);
    curves.store_stroke(QStringLiteral("s"), StrokePoints(points, 1));
    const double start = ThreadCpuMs();
    curves.generate_bezier_by_id(QStringLiteral("s"));
    return ThreadCpuMs() - start;
}

// As the surface fits a stroke being drawn: a point, then the path.
double FitLiveMs(int points)
{
    CurveGenerate curves;
    curves.set_canvas_size(kSurface);
    const QVector<QPoint> stroke = StrokePoints(points, 1);
    curves.clear_current_path();
    curves.set_current_shape_id(QStringLiteral("s"));
    const double start = ThreadCpuMs();
    for (const QPoint& point : stroke) {
        curves.add_point(point, QString());
        curves.generate_current_bezier();
    }
    return ThreadCpuMs() - start;
}

void RunFitting(int runs)
{
    std::printf("fitting, median of %d, thread CPU time: us per point (total ms)\n", runs);
    std::printf("%8s %20s %20s\n", "points", "at once", "point by point");
    for (const int points : { 100, 1000, 10000 }) {
        QVector<double> once;
        QVector<double> live;
        for (int run = 0; run < runs; ++run) {
            once << FitOnceMs(points);
            live << FitLiveMs(points);
        }
        std::printf("%8d %11.2f (%6.2f) %11.2f (%6.2f)\n", points, Median(once) * 1000 / points,
            Median(once), Median(live) * 1000 / points, Median(live));
    }
}

ShapeRecord Record(int i)
{
    ShapeRecord record;
    record.whiteboardId = kBoard;
    record.shapeId = QStringLiteral("shape-%1").arg(i);
    record.color = record.textColor = QStringLiteral("#EC2629");
    record.thickness = 3;
    const QPoint at(20 + (i * 53) % 700, 20 + (i * 31) % 520);
    record.start = at;
    record.end = at + QPoint(40 + i % 60, 30 + i % 40);
    switch (i % 4) {
    case 0:
        record.kind = ShapeRecord::Kind::Rectangle;
        break;
    case 1:
        record.kind = ShapeRecord::Kind::Line;
        break;
    case 2:
        record.kind = ShapeRecord::Kind::Text;
        record.text = QStringLiteral("板书 %1\n").arg(i);
        break;
    default:
        record.kind = ShapeRecord::Kind::Pencil;
        record.hasPoints = true;
        record.points = StrokePoints(50, i);
        break;
    }
    return record;
}

// A surface over a page of 1000 x 640, its board holding `shapes` shapes.
struct Scene
{
    explicit Scene(int shapes, bool smoothing = true)
        : surface(&page)
    {
        model.SetSmoothing(smoothing);
        model.SetCurrentWhiteboardId(kBoard);
        for (int i = 0; i < shapes; ++i)
            model.ApplyShape(Record(i));
        page.resize(kSurface);
        surface.resize(kSurface);
        surface.SetOwnerWidget(&page);
        surface.SetLesson(&model, Nexus::GetDataManager());
        page.show();
        QApplication::processEvents();
    }

    WhiteboardModel model;
    QWidget page;
    WhiteBoardWidget surface;
};

// The same shapes, drawn once by a bare painter: no board, no images.
double FloorMs(int shapes)
{
    QImage image(kSurface, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QVector<QPainterPath> paths;
    CurveGenerate curves;
    curves.set_canvas_size(kSurface);
    for (int i = 3; i < shapes; i += 4) {
        curves.store_stroke(QStringLiteral("p"), Record(i).points);
        paths << curves.generate_bezier_by_id(QStringLiteral("p"));
        curves.remove(QStringLiteral("p"));
    }
    QElapsedTimer timer;
    timer.start();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(236, 38, 41), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (int i = 0; i < shapes; ++i) {
        const ShapeRecord record = Record(i);
        const QPoint a = Shape::MapToBoard(record.start, kSurface);
        const QPoint b = Shape::MapToBoard(record.end, kSurface);
        if (i % 4 == 0)
            painter.drawRect(QRect(a, b));
        else if (i % 4 == 1)
            painter.drawLine(a, b);
        else if (i % 4 == 2)
            painter.drawText(a, record.text.trimmed());
        else
            painter.drawPath(paths[i / 4]);
    }
    painter.end();
    return timer.nsecsElapsed() / 1e6;
}

// The floor of an undo or an erase that draws part of the board again: a
// bare painter draws, clipped to where the shape taken away lay, the shapes
// below it (an undo) or all the others (an erase) that lie there, into an
// image that holds the rest of the board already. The shapes' paths are
// fitted and their parts found before the clock starts.
class BareBoard
{
public:
    explicit BareBoard(int shapes)
    {
        m_Loose.reserve(shapes);
        for (int i = 0; i < shapes; ++i)
            m_Loose << LooseRect(Record(i));
        m_Image = QImage(kSurface, QImage::Format_ARGB32_Premultiplied);
        m_Image.fill(Qt::transparent);
    }

    // How long the redraw took, and how many shapes it drew.
    std::pair<double, int> RedrawMs(int removed, bool below, bool smoothing)
    {
        const ShapeRecord gone = Record(removed);
        const QRect area = PaintedRect(gone, Path(gone, smoothing)).toAlignedRect();
        QVector<std::pair<ShapeRecord, QPainterPath>> drawn;
        const int end = below ? removed : m_Loose.size();
        for (int i = 0; i < end; ++i) {
            if (i == removed || !m_Loose[i].intersects(area))
                continue;
            const ShapeRecord record = Record(i);
            const QPainterPath path = Path(record, smoothing);
            if (PaintedRect(record, path).intersects(area))
                drawn.append({ record, path });
        }
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&m_Image);
        painter.setClipRect(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        Prepare(painter);
        for (const auto& [record, path] : drawn)
            Paint(painter, record, path);
        painter.end();
        return { timer.nsecsElapsed() / 1e6, drawn.size() };
    }

private:
    static QFont TextFont()
    {
        QFont font;
        font.setPixelSize(18 * kSurface.height() / 600);
        return font;
    }

    static void Prepare(QPainter& painter)
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(QColor(236, 38, 41), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setFont(TextFont());
    }

    // A smoothed stroke's fitted path, or an unsmoothed one's polyline.
    QPainterPath Path(const ShapeRecord& record, bool smoothing)
    {
        if (record.kind != ShapeRecord::Kind::Pencil)
            return QPainterPath();
        if (!smoothing) {
            QPainterPath path;
            path.addPolygon(QPolygonF(Mapped(record.points)));
            return path;
        }
        m_Curves.set_canvas_size(kSurface);
        m_Curves.store_stroke(QStringLiteral("p"), record.points);
        const QPainterPath path = m_Curves.generate_bezier_by_id(QStringLiteral("p"));
        m_Curves.remove(QStringLiteral("p"));
        return path;
    }

    static QPolygon Mapped(const QVector<QPoint>& points)
    {
        QPolygon mapped;
        for (const QPoint& point : points)
            mapped << Shape::MapToBoard(point, kSurface);
        return mapped;
    }

    // Wide enough for any text and pen: only to leave most shapes out fast.
    static QRect LooseRect(const ShapeRecord& record)
    {
        if (record.kind == ShapeRecord::Kind::Pencil)
            return Mapped(record.points).boundingRect().adjusted(-4, -4, 4, 4);
        if (record.kind == ShapeRecord::Kind::Text)
            return QRect(Shape::MapToBoard(record.start, kSurface), QSize(240, 60))
                .adjusted(-20, -40, 20, 40);
        return QRect(Shape::MapToBoard(record.start, kSurface),
            Shape::MapToBoard(record.end, kSurface))
            .normalized()
            .adjusted(-4, -4, 4, 4);
    }

    static QRectF PaintedRect(const ShapeRecord& record, const QPainterPath& path)
    {
        const QPoint a = Shape::MapToBoard(record.start, kSurface);
        QRectF rect;
        if (record.kind == ShapeRecord::Kind::Pencil)
            rect = path.controlPointRect();
        else if (record.kind == ShapeRecord::Kind::Text)
            rect = QFontMetrics(TextFont()).boundingRect(record.text.trimmed()).translated(a);
        else
            rect = QRectF(a, Shape::MapToBoard(record.end, kSurface)).normalized();
        return rect.adjusted(-3, -3, 3, 3);
    }

    static void Paint(QPainter& painter, const ShapeRecord& record, const QPainterPath& path)
    {
        const QPoint a = Shape::MapToBoard(record.start, kSurface);
        const QPoint b = Shape::MapToBoard(record.end, kSurface);
        if (record.kind == ShapeRecord::Kind::Rectangle)
            painter.drawRect(QRect(a, b));
        else if (record.kind == ShapeRecord::Kind::Line)
            painter.drawLine(a, b);
        else if (record.kind == ShapeRecord::Kind::Text)
            painter.drawText(a, record.text.trimmed());
        else
            painter.drawPath(path);
    }

    QVector<QRect> m_Loose;
    QImage m_Image;
    CurveGenerate m_Curves;
};

struct FirstFrame
{
    double totalMs = 0;
    double longestBlockMs = 0;
    double longestBusyMs = 0; // in the GUI thread's CPU time
    double longestBusyFaults = 0; // the minor page faults of that turn
};

// The board shown anew, until it is all drawn: each turn of the event loop
// is a span the window did not answer.
FirstFrame ShowAnew(Scene& scene)
{
    FirstFrame frame;
    QElapsedTimer total;
    total.start();
    scene.model.SetCurrentWhiteboardId(kBoard);
    do {
        QElapsedTimer block;
        block.start();
        const double busyFrom = ThreadCpuMs();
        const long faultsFrom = ThreadMinorFaults();
        QApplication::processEvents();
        frame.longestBlockMs = std::max(frame.longestBlockMs, block.nsecsElapsed() / 1e6);
        const double busy = ThreadCpuMs() - busyFrom;
        if (busy > frame.longestBusyMs) {
            frame.longestBusyMs = busy;
            frame.longestBusyFaults = double(ThreadMinorFaults() - faultsFrom);
        }
    } while (scene.surface.IsDrawingBoard());
    frame.totalMs = total.nsecsElapsed() / 1e6;
    return frame;
}

double RepaintMs(WhiteBoardWidget& surface)
{
    QElapsedTimer timer;
    timer.start();
    surface.repaint();
    return timer.nsecsElapsed() / 1e6;
}

void RunRepaint(int runs)
{
    std::printf("\nrepaint of a board at %d x %d, median of %d (ms)\n", kSurface.width(),
        kSurface.height(), runs);
    std::printf("%8s %14s %14s %14s\n", "shapes", "floor", "first frame", "frame");
    for (const int shapes : { 5000, 20000 }) {
        QVector<double> floor, first, frame;
        for (int run = 0; run < runs; ++run) {
            floor << FloorMs(shapes);
            Scene scene(shapes);
            first << ShowAnew(scene).totalMs;
            QVector<double> frames;
            for (int i = 0; i < 20; ++i)
                frames << RepaintMs(scene.surface);
            frame << Median(frames);
        }
        std::printf(
            "%8d %14.2f %14.2f %14.2f\n", shapes, Median(floor), Median(first), Median(frame));
    }
}

void Move(WhiteBoardWidget& surface, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, surface.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&surface, &event);
}

void RunLatency(int runs)
{
    std::printf("\nlocal pen, mouse move to painted segment, 300-point stroke on 5,000 shapes "
                "(ms over %d runs)\n",
        runs);
    QVector<double> latencies;
    QVector<double> cpu;
    for (int run = 0; run < runs; ++run) {
        Scene scene(5000);
        ShowAnew(scene);
        scene.surface.SetShape4Pen();
        const QVector<QPoint> stroke = StrokePoints(300, 7 + run);
        const auto pixel = [](QPoint board) {
            return QPoint(board.x() * kSurface.width() / 800, board.y() * kSurface.height() / 600);
        };
        Move(scene.surface, QEvent::MouseButtonPress, pixel(stroke.first()), Qt::LeftButton);
        for (const QPoint& point : stroke) {
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = ThreadCpuMs();
            Move(scene.surface, QEvent::MouseMove, pixel(point), Qt::LeftButton);
            scene.surface.repaint();
            latencies << timer.nsecsElapsed() / 1e6;
            cpu << ThreadCpuMs() - cpuStart;
        }
        Move(scene.surface, QEvent::MouseButtonRelease, pixel(stroke.last()), Qt::NoButton);
    }
    for (const auto& [name, values] : { std::pair { "wall", latencies }, { "cpu", cpu } }) {
        std::printf("%4s: median %.3f, 90th percentile %.3f, 99th percentile %.3f, worst %.3f\n",
            name, Median(values), Percentile(values, 0.9), Percentile(values, 0.99),
            Percentile(values, 1.0));
    }
}

// Until the surface has repainted what the action changed.
template <typename Action>
double ActionMs(Action action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

QVector<int> g_sizes { 1000, 10000, 100000 };
bool g_firstFrameOnly = false;

// What an undo or an erase costs, and its floor: the same shapes drawn
// again by a bare painter (and how many they were).
struct Redraws
{
    QVector<double> ms;
    QVector<double> floorMs;
    QVector<double> floorShapes;

    void Add(double action, const std::pair<double, int>& floor)
    {
        ms << action;
        floorMs << floor.first;
        floorShapes << floor.second;
    }
};

constexpr int kFirstDeepUndo = 53;
constexpr int kLastDeepUndo = 60;

// The 53rd to the 60th undo in a row: the k-th takes off the k-th shape from
// the top.
void DeepUndoMs(Scene& scene, BareBoard& bare, int shapes, bool smoothing, Redraws& redraws)
{
    for (int i = 1; i <= kLastDeepUndo; ++i) {
        const double ms = ActionMs([&] { scene.surface.Undo(); });
        if (i >= kFirstDeepUndo)
            redraws.Add(ms, bare.RedrawMs(shapes - i, true, smoothing));
    }
}

void EraseMs(Scene& scene, BareBoard& bare, int shapes, Redraws& redraws)
{
    for (int i = 0; i < 8; ++i) {
        const int erased = shapes / 4 + i * shapes / 40;
        const QString id = QStringLiteral("shape-%1").arg(erased);
        const double ms
            = ActionMs([&] { scene.model.OnRemoteEraser(BoardAction { kBoard, id }); });
        redraws.Add(ms, bare.RedrawMs(erased, false, true));
    }
}

void PrintRedraws(const Redraws& redraws)
{
    std::printf(" %8.2f / %7.2f %8.2f (%5.0f)", Median(redraws.ms), Percentile(redraws.ms, 1.0),
        Median(redraws.floorMs), Median(redraws.floorShapes));
}

void RunBoard(int runs)
{
    std::printf("\nboard of N shapes at %d x %d, until repainted (ms, median of %d runs; "
                "undo and erase median / worst, then the floor's median and (shapes it "
                "drew))\n",
        kSurface.width(), kSurface.height(), runs);
    std::printf("%8s %9s %11s %11s %9s %7s", "shapes", "floor", "first frame", "GUI block", "CPU",
        "faults");
    if (!g_firstFrameOnly) {
        std::printf(" %34s %34s %34s", "undo 53-60 / floor", "undo 53-60, unsm. / floor",
            "erase one / floor");
    }
    std::printf("\n");
    for (const int shapes : g_sizes) {
        QVector<double> floor, first, block, busy, faults;
        Redraws undo, plainUndo, erase;
        std::optional<BareBoard> bare;
        if (!g_firstFrameOnly)
            bare.emplace(shapes);
        for (int run = 0; run < runs; ++run) {
            floor << FloorMs(shapes);
            {
                Scene scene(shapes);
                const FirstFrame frame = ShowAnew(scene);
                first << frame.totalMs;
                block << frame.longestBlockMs;
                busy << frame.longestBusyMs;
                faults << frame.longestBusyFaults;
                if (g_firstFrameOnly)
                    continue;
                DeepUndoMs(scene, *bare, shapes, true, undo);
                ShowAnew(scene);
                EraseMs(scene, *bare, shapes, erase);
            }
            Scene plain(shapes, false);
            ShowAnew(plain);
            DeepUndoMs(plain, *bare, shapes, false, plainUndo);
        }
        std::printf("%8d %9.1f %11.1f %11.1f %9.1f %7.0f", shapes, Median(floor), Median(first),
            Median(block), Median(busy), Median(faults));
        if (!g_firstFrameOnly) {
            for (const Redraws* redraws : { &undo, &plainUndo, &erase })
                PrintRedraws(*redraws);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(Quiet);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    BenchArguments arguments(argc, argv,
        "[--sizes n,n,...] [--first-frame] [runs] [fitting|repaint|latency|board...]   "
        "(5 runs of every part by default)");
    if (const QString sizes = arguments.TakeOption("--sizes"); !sizes.isEmpty()) {
        g_sizes.clear();
        for (const int size : arguments.Counts(sizes))
            g_sizes << size;
    }
    g_firstFrameOnly = arguments.TakeFlag("--first-frame");
    const std::pair<const char*, void (*)(int)> all[] = { { "fitting", RunFitting },
        { "repaint", RunRepaint }, { "latency", RunLatency }, { "board", RunBoard } };
    QStringList parts;
    for (const auto& part : all) {
        if (arguments.TakeFlag(part.first))
            parts << QLatin1String(part.first);
    }
    const int runs = arguments.TakeCount(5);
    arguments.Finish();
    Nexus::Instance()->Starting();
    Nexus::GetDataManager()->SetPermission(PermissionWhiteboard);
    for (const auto& [name, run] : all) {
        if (parts.isEmpty() || parts.contains(QLatin1String(name)))
            run(runs);
    }
    return 0;
}
