#include <QProcess>
#include <QTest>

// The fuzz script and the benchmarks are run by hand with a few numbers and
// words. One they cannot read must stop them with how they are called: read
// as a number, "--help" once gave a run with no time limit, and a word a
// benchmark of 0 runs.
class CommandLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void helpOrRefusal_data();
    void helpOrRefusal();
};

namespace {

struct Programs
{
    QString program;
    QStringList leading; // what comes before the arguments (the script's path)
};

QList<QPair<QString, Programs>> AllPrograms()
{
    QList<QPair<QString, Programs>> all {
        { QStringLiteral("fuzz.sh"), { QStringLiteral("sh"), { QStringLiteral(NVCLASS_FUZZ_SCRIPT) } } },
    };
#ifdef NVCLASS_BENCHMARKS
    QFile list(QStringLiteral(NVCLASS_BENCHMARKS));
    if (!list.open(QIODevice::ReadOnly))
        qFatal("no list of the benchmarks at %s", NVCLASS_BENCHMARKS);
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QString bench = QString::fromLocal8Bit(line.trimmed());
        if (!bench.isEmpty())
            all.append({ QFileInfo(bench).fileName(), { bench, {} } });
    }
#endif
    return all;
}

} // namespace

void CommandLinesTest::helpOrRefusal_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");

    for (const auto& [name, how] : AllPrograms()) {
        const auto row = [&, name = name, how = how](const char* what, const QStringList& args,
                             int status) {
            QTest::addRow("%s %s", qPrintable(name), what) << how.program << how.leading + args << status;
        };
        row("--help", { QStringLiteral("--help") }, 0);
        row("-h after a number", { QStringLiteral("3"), QStringLiteral("-h") }, 0);
        row("a word for a number", { QStringLiteral("many") }, 2);
    }
    const QString fuzz = QStringLiteral(NVCLASS_FUZZ_SCRIPT);
    QTest::newRow("fuzz.sh no seconds") << "sh" << QStringList { fuzz, QStringLiteral("0") } << 2;
    QTest::newRow("fuzz.sh negative seconds") << "sh" << QStringList { fuzz, QStringLiteral("-5") } << 2;
    QTest::newRow("fuzz.sh unknown target")
        << "sh" << QStringList { fuzz, QStringLiteral("10"), QStringLiteral("chat"), QStringLiteral("nosuch") } << 2;
}

void CommandLinesTest::helpOrRefusal()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);

    QProcess run;
    run.start(program, arguments);
    QVERIFY2(run.waitForFinished(60000), "still running: it took the arguments for a measurement");
    const QByteArray out = run.readAllStandardOutput();
    const QByteArray error = run.readAllStandardError();
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), status);
    // Help goes to standard output; a refusal says why and how on standard error.
    const QByteArray& told = status == 0 ? out : error;
    QVERIFY2(told.contains("usage:"), told.constData());
}

QTEST_GUILESS_MAIN(CommandLinesTest)
#include "tst_commandlines.moc"
