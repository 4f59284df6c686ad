#include "TestEnv.h"

#include "core/DebugLog.h"
#include "core/PrivateFiles.h"
#include "window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

// Captures what the process writes to one of its standard streams while
// alive.
class StreamCapture
{
public:
    explicit StreamCapture(FILE* stream)
        : m_stream(stream)
        , m_fd(fileno(stream))
    {
        std::fflush(m_stream);
        m_saved = ::dup(m_fd);
        m_file = std::tmpfile();
        ::dup2(fileno(m_file), m_fd);
    }
    ~StreamCapture() { restore(); }

    QByteArray text()
    {
        restore();
        std::rewind(m_file);
        QByteArray all;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            all.append(buffer, int(n));
        return all;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(m_stream);
        ::dup2(m_saved, m_fd);
        ::close(m_saved);
        m_saved = -1;
    }

    FILE* m_stream;
    int m_fd;
    int m_saved = -1;
    FILE* m_file = nullptr;
};

QStringList fileLines()
{
    QFile file(DebugLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QRegularExpression kStampedLine(
    QStringLiteral("^(INFO|WARN|ERR): \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (.*)$"));

} // namespace

// The debug log file: where it lives, when an old one is dropped, what a
// line looks like, and that lines from many threads stay whole. The handler
// is process-wide, so the cases run in order within one process.
class TestDebugLog : public QObject
{
    Q_OBJECT

    MainWindow* m_window = nullptr;

    bool startLogging()
    {
        return StartFileLogging([this](const QString& path) { m_window->OnLogFileCleanup(path); });
    }

    // Lets a later case start file logging again in the same process.
    static void stopLogging()
    {
        qInstallMessageHandler(nullptr);
        GlobalLogFile()->close();
    }

private slots:
    void initTestCase()
    {
        m_window = new MainWindow;
        QDir(DebugLogFolder()).removeRecursively();
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(nullptr);
        delete m_window;
    }

    // A "NvClass" that is not a folder cannot be made into one: the process
    // goes on without file logging, and says so on the console.
    void aFolderThatCannotBeMadeLeavesTheProcessWithoutFileLogging()
    {
        QDir().mkpath(QFileInfo(DebugLogFolder()).path());
        QVERIFY(PrivateFiles::MakeFile(DebugLogFolder()));
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to open log file")));
        QVERIFY(!startLogging());
        QVERIFY(!QFile::exists(DebugLogPath()));
        QVERIFY(QFile::remove(DebugLogFolder()));
    }

    // The first start in a fresh home logs too: the folder is made (the
    // owner's only) before the file is opened.
    void aFreshHomeLogsFromTheFirstStart()
    {
        QVERIFY(!QFileInfo::exists(DebugLogFolder()));
        QVERIFY(startLogging());
        QCOMPARE(nvclass::test::ModeOf(DebugLogFolder()), 0700);
        qDebug() << "first line of a fresh home";
        QVERIFY(fileLines().join(QLatin1Char('\n')).contains(QStringLiteral("first line of a fresh home")));
        stopLogging();
        QFile::remove(DebugLogPath());
    }

    void oversizeRule_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("kept");
        // The figures themselves, not the constant: a wrong constant must fail.
        QTest::newRow("exactly 200 MiB is kept") << qint64(209715200) << true;
        QTest::newRow("one byte more is deleted") << qint64(209715201) << false;
        QTest::newRow("small file is kept") << qint64(10) << true;
    }

    void oversizeRule()
    {
        QFETCH(qint64, size);
        QFETCH(bool, kept);
        QDir().mkpath(DebugLogFolder());
        {
            QFile old(DebugLogPath());
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(old.resize(size)); // sparse: no 200 MB written
        }
        m_window->OnLogFileCleanup(DebugLogPath());
        QCOMPARE(QFile::exists(DebugLogPath()), kept);
        QFile::remove(DebugLogPath());
    }

    void cleanupIgnoresFoldersAndMissingPaths()
    {
        m_window->OnLogFileCleanup(DebugLogFolder());
        QVERIFY(QDir(DebugLogFolder()).exists());
        m_window->OnLogFileCleanup(DebugLogFolder() + QStringLiteral("/absent.log"));
    }

    void startupAppendsToAnExistingFile()
    {
        QDir().mkpath(DebugLogFolder());
        {
            QFile old(DebugLogPath());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("INFO: 2020-01-01 00:00:00  from an earlier run\n");
        }
        // Readable by all, as an older client left it.
        QVERIFY(QFile::setPermissions(DebugLogPath(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(startLogging());
        QCOMPARE(nvclass::test::ModeOf(DebugLogPath()), 0600); // the owner's only from now on
        const QStringList lines = fileLines();
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines.first(), QStringLiteral("INFO: 2020-01-01 00:00:00  from an earlier run"));
        QVERIFY(lines.last().endsWith(QStringLiteral("NarviClass Startup, and set log file:  \"")
            + DebugLogPath() + QStringLiteral("\"")));
    }

    void linesCarryPrefixAndTime_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("filePrefix");
        QTest::addColumn<QString>("stdoutText");
        QTest::addColumn<QString>("stderrText");
        QTest::newRow("debug") << int(QtDebugMsg) << "INFO: "
                               << "Debug: "
                               << "";
        QTest::newRow("warning") << int(QtWarningMsg) << "WARN: "
                                 << "Warning: "
                                 << "";
        QTest::newRow("critical") << int(QtCriticalMsg) << "ERR: "
                                  << ""
                                  << "Critical: ";
        QTest::newRow("information: file only, no prefix") << int(QtInfoMsg) << ""
                                                           << ""
                                                           << "";
    }

    void linesCarryPrefixAndTime()
    {
        QFETCH(int, type);
        QFETCH(QString, filePrefix);
        QFETCH(QString, stdoutText);
        QFETCH(QString, stderrText);
        const QString message = QStringLiteral("消息 %1").arg(QTest::currentDataTag());
        QByteArray out;
        QByteArray err;
        {
            StreamCapture capturedOut(stdout);
            StreamCapture capturedErr(stderr);
            LogMessageHandler(QtMsgType(type), QMessageLogContext(), message);
            out = capturedOut.text();
            err = capturedErr.text();
        }
        const QString last = fileLines().last();
        const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  ");
        QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(filePrefix)
                     + stamp + QRegularExpression::escape(message) + QStringLiteral("$"))
                     .match(last)
                     .hasMatch(),
            qPrintable(last));
        const auto consoleMatches = [&](const QByteArray& text, const QString& prefix) {
            if (prefix.isEmpty())
                return text.isEmpty();
            return QRegularExpression(QStringLiteral("^") + prefix + stamp
                + QRegularExpression::escape(message) + QStringLiteral("\n$"))
                .match(QString::fromUtf8(text))
                .hasMatch();
        };
        QVERIFY2(consoleMatches(out, stdoutText), out.constData());
        QVERIFY2(consoleMatches(err, stderrText), err.constData());
    }

    void concurrentLinesStayWhole()
    {
        constexpr int kThreads = 8;
        constexpr int kLines = 1500;
        const int before = fileLines().size();
        QList<QThread*> threads;
        {
            StreamCapture quietOut(stdout);
            for (int t = 0; t < kThreads; ++t) {
                threads << QThread::create([t] {
                    for (int i = 0; i < kLines; ++i)
                        qDebug().noquote() << QStringLiteral("thread %1 line %2 %3")
                                                  .arg(t)
                                                  .arg(i)
                                                  .arg(QString(40, QLatin1Char('x')));
                });
                threads.last()->start();
            }
            for (QThread* thread : threads)
                QVERIFY(thread->wait(60000));
        }
        qDeleteAll(threads);
        const QStringList lines = fileLines().mid(before);
        QCOMPARE(lines.size(), kThreads * kLines);
        QVector<int> next(kThreads, 0);
        const QRegularExpression body(QStringLiteral("^thread (\\d) line (\\d+) x{40}$"));
        for (const QString& line : lines) {
            const auto stamped = kStampedLine.match(line);
            QVERIFY2(stamped.hasMatch(), qPrintable(line));
            const auto parts = body.match(stamped.captured(2));
            QVERIFY2(parts.hasMatch(), qPrintable(line));
            const int thread = parts.captured(1).toInt();
            // Each thread's own lines keep their order.
            QCOMPARE(parts.captured(2).toInt(), next[thread]++);
        }
    }
};

NVCLASS_TEST_MAIN(TestDebugLog)
#include "tst_debuglog.moc"
