// The floor of the start-up benchmark: the least a Qt widgets program does
// to put one empty window on screen. With "--text" the window shows one
// line of Chinese text, as every window of the client does: the fonts are
// then looked up and loaded, which the empty window never needs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>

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
    window.show();
    std::fprintf(stderr, "floor window shown\n");
    return app.exec();
}
