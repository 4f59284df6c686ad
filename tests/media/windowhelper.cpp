// A program for the window picker to list and for sharing: `count` windows
// (default 1) of 400 x 300 pixels, each a plain colour, shown until the
// program is ended. Prints each window's X11 id on a line of its own.
//
//   nvclass-windowhelper [count]

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("windowhelper"));
    const int count = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < count; ++i) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("共享的窗口 %1").arg(i + 1));
        window->setFixedSize(400, 300);
        window->setStyleSheet(QStringLiteral("background: rgb(30, 144, 255);"));
        window->move(40 + i * 440, 80);
        window->show();
        std::printf("%llu\n", static_cast<unsigned long long>(window->winId()));
        windows.push_back(std::move(window));
    }
    std::fflush(stdout);
    return app.exec();
}
