// A program for the window picker to list: `count` windows (default 1) of
// 400 x 300 pixels, each a plain colour, shown until the program is ended.
//
//   nvclass-windowhelper [count]

#include <QApplication>
#include <QWidget>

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
        windows.push_back(std::move(window));
    }
    return app.exec();
}
