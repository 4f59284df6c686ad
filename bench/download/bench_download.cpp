// Download benchmark: 200 files of 50 KB from the local classroom service
// through the download manager (four transfers at a time), next to the same
// files fetched by curl with four parallel transfers (the floor).
//
//   nvclass-bench-download [files] [bytes]

#include "BenchArguments.h"
#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The tag goes into each file name, so the warm-up and the two measured runs ask for different
// files: tag m gives m0.bin, m1.bin and so on.
QStringList fileUrls(
    const nvclass::service::ClassroomService& service, int files, int bytes, const QString& tag)
{
    QStringList urls;
    for (int i = 0; i < files; ++i)
        urls << service.urls().http(
            QStringLiteral("/static/media/%1%2.bin?bytes=%3").arg(tag).arg(i).arg(bytes));
    return urls;
}

double throughDownloadManager(const QStringList& urls, const QString& folder)
{
    DownldManager* downloads = Nexus::GetDownldManager();
    int ready = 0;
    QEventLoop loop;
    // The loop is the context object of both connections, so they end with it; the lambdas refer
    // to locals of this call and must not run after it.
    QObject::connect(downloads, &DownldManager::FileReady, &loop, [&] {
        if (++ready == urls.size())
            loop.quit();
    });
    QObject::connect(downloads, &DownldManager::FileFailed, &loop, [&](int, const QString& key) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(key));
        // One failure ends the whole run: the exit code 1 comes back from exec() below, and the
        // caller gets -1 instead of a time.
        loop.exit(1);
    });
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < urls.size(); ++i) {
        DownloadElem elem;
        elem.url = urls[i];
        elem.relatePath = folder;
        elem.key = QString::number(i);
        elem.type = DownloadTypeCourseware;
        emit downloads->download(elem);
    }
    if (loop.exec() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

double throughCurl(const QStringList& urls, const QString& folder)
{
    // --fail turns an HTTP error into a non-zero exit code; without it the error page would be
    // saved and timed as a file.
    QStringList arguments { QStringLiteral("--silent"), QStringLiteral("--fail"),
        QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("4"),
        // One connection per file, as the download manager makes: a reused
        // connection to the stand-in service waits on delayed ACKs.
        QStringLiteral("--header"), QStringLiteral("Connection: close") };
    // curl pairs each -o with an address in order, so every file needs its own.
    for (int i = 0; i < urls.size(); ++i)
        arguments << QStringLiteral("-o") << QStringLiteral("%1/c%2.bin").arg(folder).arg(i)
                  << urls[i];
    QProcess curl;
    QElapsedTimer clock;
    // Started before the process is, so curl's own start-up counts in its time.
    clock.start();
    curl.start(QStringLiteral("curl"), arguments);
    // The wait also answers false when curl cannot be started or is still running after 120 s.
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Sends Qt's standard paths to test locations, so it has to come before anything asks for one.
    QStandardPaths::setTestModeEnabled(true);
    BenchArguments arguments(argc, argv, "[files] [bytes per file]   (200 files of 51200 bytes by default)");
    const int files = arguments.TakeCount(200);
    const int bytes = arguments.TakeCount(50 * 1024);
    arguments.Finish();
    nvclass::service::ClassroomService service;
    if (!service.start())
        return 1;
    Nexus::Instance()->Starting();
    Nexus::GetProfile()->StartThreads();
    QTemporaryDir folder;
    // The cast comes before the product, which could overflow an int. The defaults give 200 *
    // 51200 / 1048576, about 9.8 MiB.
    const double megabytes = double(files) * bytes / (1024 * 1024);
    // Warm the service's caches so neither side pays for the first drawing.
    throughCurl(fileUrls(service, files, bytes, QStringLiteral("w")), folder.path());

    const double manager = throughDownloadManager(
        fileUrls(service, files, bytes, QStringLiteral("m")), folder.path());
    const double curl
        = throughCurl(fileUrls(service, files, bytes, QStringLiteral("c")), folder.path());
    // -1 marks a failure, which a measured time cannot be; it has to stop here, before the
    // divisions below.
    if (manager < 0 || curl < 0) {
        std::fprintf(stderr, "a transfer failed\n");
        return 1;
    }
    std::printf("%d files of %d bytes (%.1f MiB)\n", files, bytes, megabytes);
    std::printf("download manager: %8.1f ms  %7.1f MiB/s  %7.1f files/s\n", manager,
        megabytes / (manager / 1000), files / (manager / 1000));
    std::printf("curl, 4 parallel: %8.1f ms  %7.1f MiB/s  %7.1f files/s\n", curl,
        megabytes / (curl / 1000), files / (curl / 1000));
    // Above 1 the manager was slower: 300 ms against 200 ms prints x1.50.
    std::printf("manager/curl time: x%.2f\n", manager / curl);
    Nexus::ReleaseInstance();
    return 0;
}
