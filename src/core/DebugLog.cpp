/*
 * Sends Qt's log messages to the console and to one shared, appended file. StartFileLogging
 * prepares the folder, runs the caller's cleanup, opens the file and only then installs
 * LogMessageHandler, so a failed open leaves the previous handler in place. One mutex guards the
 * file object and its state against logging threads and the exit routine. WriteLogLine stands
 * apart, with its own lock and a file opened for each message.
 */
#include "core/DebugLog.h"

#include "core/PrivateFiles.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

namespace {

const char kLogFileName[] = "NvClassDebug.log";

// Never destroyed: a message logged by a static destructor after main has
// returned must still find the lock.
QMutex& logMutex()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

// Destroyed is kept apart from NotCreated so that a call during late exit gets null instead of
// making a new file nobody would delete.
enum class LogFileState
{
    NotCreated,
    Alive,
    Destroyed
};
LogFileState g_logFileState = LogFileState::NotCreated;
QFile* g_logFile = nullptr;

// Runs through atexit. Deleting the QFile closes it, and the null pointer makes LogMessageHandler
// skip the file while still echoing to the console.
void destroyLogFile()
{
    QMutexLocker lock(&logMutex());
    delete g_logFile;
    g_logFile = nullptr;
    g_logFileState = LogFileState::Destroyed;
}

struct ConsoleLine
{
    const char* consoleFormat; // null: not echoed
    FILE* stream;
    const char* filePrefix;
};

// A type without a case, such as QtInfoMsg, gets no console echo but still reaches the file, with
// an empty prefix.
ConsoleLine consoleLineFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return { "Debug: %s\n", stdout, "INFO: " };
    case QtWarningMsg:
        return { "Warning: %s\n", stdout, "WARN: " };
    case QtCriticalMsg:
        return { "Critical: %s\n", stderr, "ERR: " };
    case QtFatalMsg:
        return { "Fatal: %s\n", stderr, "ERR: " };
    default:
        return { nullptr, nullptr, "" };
    }
}

// Null makes WriteLogLine drop the message altogether, so QtInfoMsg is not written there.
const char* levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
    case QtFatalMsg:
        return "ERR";
    default:
        return nullptr;
    }
}

} // namespace

QFile* GlobalLogFile()
{
    QMutexLocker lock(&logMutex());
    // Only the first call enters here, so the exit routine is registered once.
    if (g_logFileState == LogFileState::NotCreated) {
        g_logFile = new QFile;
        g_logFileState = LogFileState::Alive;
        std::atexit(destroyLogFile);
    }
    return g_logFile;
}

void LogMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Both values go into a single arg call: with chained calls, a "%2" inside the message could
    // be taken for a placeholder.
    const QString line = QStringLiteral("%1  %2").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), message);
    const QByteArray utf8 = line.toUtf8();
    const ConsoleLine console = consoleLineFor(type);
    {
        QMutexLocker lock(&logMutex());
        if (console.consoleFormat)
            std::fprintf(console.stream, console.consoleFormat, utf8.constData());
        if (g_logFile && g_logFile->isOpen()) {
            g_logFile->write(console.filePrefix);
            g_logFile->write(utf8);
            g_logFile->write("\n");
            // Flushed per line: a debug log that only reaches the disk at a
            // clean exit is empty exactly when a crash needs explaining.
            g_logFile->flush();
        }
    }
    // abort runs no atexit routines, so the flush above is what has put the fatal line on disk.
    if (type == QtFatalMsg)
        std::abort();
    std::fflush(nullptr);
}

void WriteLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const char* level = levelWord(type);
    if (!level)
        return;
    static QMutex* mutex = new QMutex;
    QMutexLocker lock(mutex);
    const QString line = QStringLiteral("%1   %2   %3   %4")
                             .arg(QLatin1String(level),
                                 QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")),
                                 QString::number(context.line), message);
    QFile file(QString::fromLatin1(kLogFileName));
    if (!PrivateFiles::OpenForWriting(file, QIODevice::ReadWrite | QIODevice::Append))
        return;
    file.write(line.toUtf8());
    file.write("\r\n");
    file.flush();
}

QString DebugLogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/NvClass");
}

QString DebugLogPath()
{
    return QStringLiteral("%1/%2").arg(DebugLogFolder(), QString::fromLatin1(kLogFileName));
}

bool StartFileLogging(const std::function<void(const QString&)>& cleanup)
{
    const QString path = DebugLogPath();
    // A first start in a fresh home has no folder yet; without it the whole
    // first session would go unlogged.
    PrivateFiles::MakeFolder(DebugLogFolder());
    {
        // The inner scope closes the probe before cleanup gets the path and may remove the file.
        QFile probe(path);
        if (!PrivateFiles::OpenForWriting(probe, QIODevice::WriteOnly | QIODevice::Append))
            qDebug() << "executable dir is not writable. log to " << path;
    }
    cleanup(path);

    QFile* file = GlobalLogFile();
    bool opened = false;
    if (file) {
        // The lock ends before the logging below: LogMessageHandler takes this same non-recursive
        // mutex, and a message logged by this thread while holding it would deadlock.
        QMutexLocker lock(&logMutex());
        file->setFileName(path);
        opened = PrivateFiles::OpenForWriting(*file, QIODevice::WriteOnly | QIODevice::Append);
    }
    if (opened)
        qInstallMessageHandler(LogMessageHandler);
    else if (file)
        qWarning().noquote() << "Failed to open log file '" + file->fileName()
                + "': " + file->errorString();
    qDebug() << "NarviClass Startup, and set log file: " << path;
    return opened;
}
