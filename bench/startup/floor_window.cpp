// The floor of the start-up benchmark: the least a Qt widgets program does
// to put one empty window on screen.
#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(696, 445);
    window.show();
    std::fprintf(stderr, "floor window shown\n");
    return app.exec();
}
