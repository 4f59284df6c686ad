// nvclass-service: the local classroom service on the command line.

#include "ClassroomService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

// Ties a numeric option to the variable it fills, so that declaring, parsing and checking can run
// in loops.
struct IntOption
{
    QCommandLineOption option;
    int* target;
};

// Fills the settings from the command line and the environment. On false, the error text is set
// and the settings may be half written, so the caller must not use them.
bool parseSettings(const QCoreApplication& app, ServiceSettings& settings, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in of the Narvi classroom service, on 127.0.0.1 only."));
    parser.addHelpOption();
    const QCommandLineOption httpPort(QStringLiteral("http-port"),
        QStringLiteral("HTTP port (0: any free port)."), QStringLiteral("port"),
        QStringLiteral("0"));
    const QCommandLineOption wsPort(QStringLiteral("ws-port"),
        QStringLiteral("WebSocket port (0: any free port)."), QStringLiteral("port"),
        QStringLiteral("0"));
    const QCommandLineOption cert(QStringLiteral("cert"),
        QStringLiteral("PEM certificate (chain) for TLS."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"),
        QStringLiteral("PEM RSA private key for TLS."), QStringLiteral("file"));
    // The default shown in the help is the value the settings came with, so it is kept in one
    // place.
    const QCommandLineOption version(QStringLiteral("update-version"),
        QStringLiteral("Version published in narvi-mac.properties."), QStringLiteral("version"),
        settings.updateVersion);
    const QCommandLineOption force(
        QStringLiteral("update-force"), QStringLiteral("Publish the update as compulsory."));
    const QCommandLineOption mediaServer(QStringLiteral("media-server"),
        QStringLiteral("WebSocket address of the Janus media server whose rooms the media keys "
                       "open; its secret and admin key come from NVCLASS_JANUS_SECRET and "
                       "NVCLASS_JANUS_ADMIN_KEY."),
        QStringLiteral("url"));
    const QCommandLineOption testControls(QStringLiteral("test-controls"),
        QStringLiteral("Answer the test controls under /_control/ (they hand out the request "
                       "log, its passwords, tokens and keys masked, and let anyone inject "
                       "messages and faults)."));
    // These start from the settings' own values, which also become the options' defaults. An
    // option left out therefore parses back to the same number.
    int keepAlive = settings.keepAliveIntervalMs;
    int echoDelay = settings.echoDelayMs;
    int conversionStep = settings.conversionStepMs;
    int extraStudents = settings.extraStudents;
    // The entries hold pointers to the locals above, so the list must not outlive this function.
    const QList<IntOption> intOptions {
        { QCommandLineOption(QStringLiteral("keep-alive-ms"),
              QStringLiteral("Interval of the keep-alive messages."), QStringLiteral("ms"),
              QString::number(keepAlive)),
            &keepAlive },
        { QCommandLineOption(QStringLiteral("echo-delay-ms"),
              QStringLiteral("Delay of the echo server's answers."), QStringLiteral("ms"),
              QString::number(echoDelay)),
            &echoDelay },
        { QCommandLineOption(QStringLiteral("conversion-step-ms"),
              QStringLiteral("Time between conversion reports after an upload."),
              QStringLiteral("ms"), QString::number(conversionStep)),
            &conversionStep },
        { QCommandLineOption(QStringLiteral("extra-students"),
              QStringLiteral("Students guest01, guest02, ... added to the seed (at most 90)."),
              QStringLiteral("count"), QString::number(extraStudents)),
            &extraStudents },
    };
    // All options have to be registered before process runs, or it would reject them as unknown.
    parser.addOptions({ httpPort, wsPort, cert, key, version, force, mediaServer, testControls });
    for (const IntOption& entry : intOptions)
        parser.addOption(entry.option);
    // Does not return for --help or an unknown option: Qt prints the text and ends the program
    // itself.
    parser.process(app);

    settings.httpPort = quint16(parser.value(httpPort).toUInt());
    settings.wsPort = quint16(parser.value(wsPort).toUInt());
    settings.certificatePath = parser.value(cert);
    settings.privateKeyPath = parser.value(key);
    settings.updateVersion = parser.value(version);
    settings.updateForced = parser.isSet(force);
    settings.testControls = parser.isSet(testControls);
    settings.mediaServerUrl = parser.value(mediaServer);
    // The secret and the key come from the environment, which keeps them out of the command line
    // that process listings show. An unset variable gives an empty string.
    settings.mediaServerSecret = qEnvironmentVariable("NVCLASS_JANUS_SECRET");
    settings.mediaServerAdminKey = qEnvironmentVariable("NVCLASS_JANUS_ADMIN_KEY");
    // Only the secret is compulsory with a media server; a missing admin key is let through.
    if (!settings.mediaServerUrl.isEmpty() && settings.mediaServerSecret.isEmpty()) {
        *error = QStringLiteral("--media-server needs NVCLASS_JANUS_SECRET");
        return false;
    }
    for (const IntOption& entry : intOptions) {
        // Text such as "abc" fails the conversion, while "-5" converts and is turned down for
        // being negative. Zero is accepted for all four options.
        bool ok = false;
        *entry.target = parser.value(entry.option).toInt(&ok);
        if (!ok || *entry.target < 0) {
            *error = QStringLiteral("--%1 needs a number").arg(entry.option.names().first());
            return false;
        }
    }
    // A keep-alive interval of 0 becomes 1 ms, while the other three values keep a zero.
    settings.keepAliveIntervalMs = qMax(1, keepAlive);
    settings.echoDelayMs = echoDelay;
    settings.conversionStepMs = conversionStep;
    // A count above 90 is no error here, since SeedData caps it.
    settings.extraStudents = extraStudents;
    // The two sides differ when exactly one path is given. Both or neither pass.
    if (settings.certificatePath.isEmpty() != settings.privateKeyPath.isEmpty()) {
        *error = QStringLiteral("--cert and --key go together");
        return false;
    }
    return true;
}

} // namespace

// Exit code 2 stands for unusable options and 1 for a service that did not start; otherwise the
// event loop's own code is returned.
int main(int argc, char** argv)
{
    // Must exist before the options are parsed, since the parser takes the arguments from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nvclass-service"));
    QTextStream err(stderr);
    ServiceSettings settings;
    QString error;
    if (!parseSettings(app, settings, &error)) {
        err << "nvclass-service: " << error << Qt::endl;
        return 2;
    }
    // Created only once the settings are complete and checked.
    ClassroomService service(settings);
    if (!service.start(&error)) {
        err << "nvclass-service: " << error << Qt::endl;
        return 1;
    }
    // Written after a successful start, so a script can wait for this line and read both addresses
    // from it, which matters when the ports were left at 0. Qt::endl flushes, so the line gets
    // through a pipe at once.
    QTextStream(stdout) << "nvclass-service listening on " << service.urls().httpBase() << " "
                        << service.urls().wsBase() << Qt::endl;
    // Work queued for objects on this thread, such as the calls posted through inHub, runs only
    // while this loop does.
    return app.exec();
}
