#include "TestEnv.h"

#include "GLibQuarkTable.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace nvclass::test {

namespace {
QTemporaryDir* homeDir()
{
    // Not destroyed with the other statics: the objects a test makes after
    // PrepareEnvironment() may still write into it while they are destroyed.
    static QTemporaryDir* dir = new QTemporaryDir(
        QStringLiteral("%1/nvclass-test-%2-XXXXXX").arg(QDir::tempPath()).arg(getpid()));
    return dir;
}

// A test killed by its time-out never reaches its exit: the next test
// removes the homes of runs whose process is gone.
void RemoveHomesOfEndedRuns()
{
    QDir temp(QDir::tempPath());
    const QStringList homes
        = temp.entryList({ QStringLiteral("nvclass-test-*-*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : homes) {
        bool numeric = false;
        const pid_t pid = pid_t(name.section(QLatin1Char('-'), 2, 2).toInt(&numeric));
        if (numeric && pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            QDir(temp.filePath(name)).removeRecursively();
    }
}

// Registered before anything the test makes, so it runs after their
// destructors, last of all at exit: nothing of the run stays behind.
void RemoveHome()
{
    homeDir()->remove();
}
} // namespace

void PrepareEnvironment()
{
    RemoveHomesOfEndedRuns();
    const QString home = homeDir()->path();
    std::atexit(RemoveHome);
    const QString runtime = home + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(home + "/config");
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + "/cache").toLocal8Bit());
    // The test's own temporary files and those of the programs it starts
    // go with the home when the test ends.
    QDir().mkpath(home + "/tmp");
    qputenv("TMPDIR", (home + "/tmp").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    KeepGLibQuarkTable();
}

QString TestHome()
{
    return homeDir()->path();
}

QString TestsDir()
{
    const QString fromEnv = qEnvironmentVariable("NVCLASS_TESTS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(NVCLASS_TESTS_DIR_FALLBACK) : fromEnv;
}

int ModeOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace nvclass::test
