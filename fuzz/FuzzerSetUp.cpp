#include "FuzzTarget.h"
#include "TestEnv.h"

#include <QApplication>

// What libFuzzer runs once before the first input: the environment of the
// tests (a home of its own, the offscreen platform), the application object
// the targets' Qt classes need, and no log output, which would cost more
// than the inputs themselves.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    nvclass::test::PrepareEnvironment();
    // Kept until the process ends: libFuzzer leaves through exit().
    static auto* application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}
