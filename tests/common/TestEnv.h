#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTest>

namespace nvclass::test {

// Points HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME at a fresh temporary
// folder for this process and switches QStandardPaths into test mode, so a
// test never touches the developer's own settings, documents or sockets.
void PrepareEnvironment();

// The temporary home folder made by PrepareEnvironment().
QString TestHome();

// The tests' source folder, where checked-in fixtures live
// (for example service/data).
QString TestsDir();

// The permission bits of a file or folder (0600, 0755, ...); -1 when it
// does not exist.
int ModeOf(const QString& path);

} // namespace nvclass::test

#define NVCLASS_TEST_MAIN_IMPL(AppType, TestObject)                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        nvclass::test::PrepareEnvironment();                                                       \
        AppType app(argc, argv);                                                                   \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// Test main with a QApplication (widgets, fonts, pixmaps).
#define NVCLASS_TEST_MAIN(TestObject) NVCLASS_TEST_MAIN_IMPL(QApplication, TestObject)
// Test main with a QCoreApplication only.
#define NVCLASS_TEST_MAIN_CORE(TestObject) NVCLASS_TEST_MAIN_IMPL(QCoreApplication, TestObject)
