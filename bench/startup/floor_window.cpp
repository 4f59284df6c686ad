// The floor of the start-up benchmark: the least a Qt widgets program does
// to put one empty window on screen. With "--text" the window shows one
// line of Chinese text, as every window of the client does: the fonts are
// then looked up and loaded, which the empty window never needs. It says so
// once the window has been painted, as the client does for its login window:
// the user sees a window only then.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

// Queued behind the first paint, so that the pixels are on their way to the
// screen; the benchmark's instruction count stops where this begins.
void LogPainted()
{
    std::fprintf(stderr, "floor window painted\n");
}

class FirstPaint : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(this, &LogPainted, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(696, 445);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* label = new QLabel(QStringLiteral("纳维课堂 登录"), &window);
        label->setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 15));
        label->move(40, 40);
    }
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
