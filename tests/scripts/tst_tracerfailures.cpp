#include "TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// A sanitizer run gets a second run only for tests that failed because
// LeakSanitizer's own tracer died at exit; a finding, a failed case or a
// time-out must fail the run the first time it shows.
class TracerFailuresTest : public QObject
{
    Q_OBJECT

private slots:
    void onlyTracerDeathsAreRunAgain_data();
    void onlyTracerDeathsAreRunAgain();
};

namespace {

const char* kPassed = "PASS   : tst_x::a()\nTotals: 1 passed, 0 failed, 0 skipped, 0 blacklisted, 5ms\n";
const char* kTracerDied = "Tracer caught signal 11: addr=0x0 pc=0x7f sp=0x7e\n"
                          "==42==LeakSanitizer has encountered a fatal error.\n";

struct FailedTest
{
    QString name;
    QString output;
    bool failed = true; // false: in the log only, as a test that passed
};

// Writes the two files ctest leaves in Testing/Temporary after a run.
void WriteRun(const QString& folder, const QList<FailedTest>& failed)
{
    QDir().mkpath(folder + "/Testing/Temporary");
    QFile log(folder + "/Testing/Temporary/LastTest.log");
    QFile list(folder + "/Testing/Temporary/LastTestsFailed.log");
    QVERIFY(log.open(QIODevice::WriteOnly) && list.open(QIODevice::WriteOnly));
    int number = 0;
    for (const FailedTest& test : failed) {
        ++number;
        const QString head = QString("%1/%2 ").arg(number).arg(failed.size());
        log.write((head + "Testing: " + test.name + "\n" + head + "Test: " + test.name + "\n").toUtf8());
        log.write("Output:\n----------------------------------------------------------\n");
        log.write(test.output.toUtf8());
        log.write("<end of output>\nTest time =   1.00 sec\n");
        if (test.failed)
            list.write(QString("%1:%2\n").arg(number).arg(test.name).toUtf8());
    }
}

} // namespace

Q_DECLARE_METATYPE(FailedTest)

void TracerFailuresTest::onlyTracerDeathsAreRunAgain_data()
{
    QTest::addColumn<QList<FailedTest>>("failed");
    QTest::addColumn<QString>("rerun"); // empty: the run fails as it is

    const QString passedButTracerDied = QString(kPassed) + kTracerDied;
    QTest::newRow("tracer died after every case passed")
        << QList<FailedTest>{{"tst_a", passedButTracerDied}} << "tst_a";
    QTest::newRow("two tests, both the tracer")
        << QList<FailedTest>{{"tst_a", passedButTracerDied}, {"tst_b_case", passedButTracerDied}}
        << "tst_a|tst_b_case";
    QTest::newRow("a failed case beside the tracer")
        << QList<FailedTest>{{"tst_a", QString("FAIL!  : tst_a::b() 'x' returned FALSE.\n")
                                           + "Totals: 0 passed, 1 failed, 0 skipped, 0 blacklisted, 5ms\n"
                                           + kTracerDied}}
        << "";
    QTest::newRow("a leak report beside the tracer")
        << QList<FailedTest>{{"tst_a", QString(kPassed) + "==42==ERROR: LeakSanitizer: detected memory leaks\n"
                                           + kTracerDied}}
        << "";
    QTest::newRow("undefined behaviour")
        << QList<FailedTest>{{"tst_a", "src/x.cpp:3:7: runtime error: signed integer overflow\n"}} << "";
    QTest::newRow("a time-out")
        << QList<FailedTest>{{"tst_a", "QFATAL : tst_a::b() Test function timed out\n"}} << "";
    QTest::newRow("one tracer death and one real failure")
        << QList<FailedTest>{{"tst_a", passedButTracerDied},
                             {"tst_b", "==7==ERROR: AddressSanitizer: heap-use-after-free\n"}}
        << "";
    // A passed test whose name begins with a failed one's comes first in the
    // log: its output must not be read as the failed test's.
    QTest::newRow("tst_chatlog after tst_chatlogselection")
        << QList<FailedTest>{{"tst_chatlogselection", kPassed, false},
                             {"tst_chatlog", passedButTracerDied}}
        << "tst_chatlog";
    QTest::newRow("tst_shape after tst_shaperecord")
        << QList<FailedTest>{{"tst_shaperecord", kPassed, false}, {"tst_shape", passedButTracerDied}}
        << "tst_shape";
    QTest::newRow("a crash without the tracer") << QList<FailedTest>{{"tst_a", kPassed}} << "";
}

void TracerFailuresTest::onlyTracerDeathsAreRunAgain()
{
    QFETCH(QList<FailedTest>, failed);
    QFETCH(QString, rerun);
    QTemporaryDir folder;
    WriteRun(folder.path(), failed);

    QProcess script;
    script.start("sh", {NVCLASS_TRACER_FAILURES, folder.path()});
    QVERIFY(script.waitForFinished());
    QCOMPARE(script.exitCode() == 0, !rerun.isEmpty());
    QCOMPARE(QString::fromUtf8(script.readAllStandardOutput()).trimmed(), rerun);
}

NVCLASS_TEST_MAIN_CORE(TracerFailuresTest)
#include "tst_tracerfailures.moc"
