// nvclass-resgen: draws the compiled-in resources listed in a manifest and
// writes the Qt resource collection that lists them.
//
//   nvclass-resgen --manifest <file> --source <dir> --out <dir> --qrc <file>
//                  --icon-font <ttf> --icon-css <css>

#include "Manifest.h"
#include "MaterialIcons.h"
#include "Painter.h"
#include "GifWriter.h"
#include "PngWriter.h"
#include "WavWriter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "nvclass-resgen: %s\n", qPrintable(message));
    return 1;
}

// Goes by the last suffix, ignoring case: "a.JPG" gives "jpeg" and "a.b.png" gives "png". The
// result both selects the writer in produce and names the format for QImageWriter.
QByteArray formatFor(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg"))
        return "jpeg";
    return suffix.toLatin1();
}

// Handles wav, spinner and copy entries directly and leaves every other kind to the painter to
// draw or refuse. Where a branch ends in a comma expression, a failed write stores the message and
// the expression then yields false.
bool produce(const ManifestEntry& entry, const Painter& painter, const QString& sourceDir,
    const QString& target, QString* error)
{
    // The arguments are the frequency, the duration in milliseconds and an optional sample rate. A
    // missing or non-numeric frequency or duration becomes 0.
    if (entry.kind == QLatin1String("wav"))
        return WriteToneWav(target, entry.args.value(0).toInt(), entry.args.value(1).toInt(),
                   entry.args.value(2, QStringLiteral("44100")).toInt())
            || (*error = QStringLiteral("cannot write %1").arg(target), false);
    if (entry.kind == QLatin1String("spinner"))
        return WriteSpinnerGif(target, entry.size, QColor(entry.args.value(0)))
            || (*error = QStringLiteral("cannot write %1").arg(target), false);
    if (entry.kind == QLatin1String("copy")) {
        // QFile::copy refuses to overwrite, so a target left by an earlier run has to go first.
        QFile::remove(target);
        return QFile::copy(sourceDir + QLatin1Char('/') + entry.args.value(0), target)
            || (*error = QStringLiteral("cannot copy %1").arg(entry.args.value(0)), false);
    }
    QImage image;
    if (!painter.Draw(entry, &image, error))
        return false;
    if (formatFor(target) == "png")
        return WritePng(target, image)
            || (*error = QStringLiteral("cannot write %1").arg(target), false);
    QImageWriter writer(target, formatFor(target));
    // JPEG has no alpha channel, so the image is made opaque before it is written.
    if (formatFor(target) == "jpeg")
        image = image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(image)) {
        *error = QStringLiteral("cannot write %1: %2").arg(target, writer.errorString());
        return false;
    }
    return true;
}

// Paths are written as the manifest gives them, and rcc resolves them against the directory of the
// collection file, so that file belongs in the output directory.
bool writeQrc(const QString& file, const QStringList& paths)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&out);
    stream << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const QString& path : paths)
        stream << "    <file>" << path << "</file>\n";
    stream << "</qresource>\n</RCC>\n";
    return stream.status() == QTextStream::Ok;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the QGuiApplication, which picks its platform plugin while being
    // constructed. With this one, drawing works on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char* name : { "manifest", "source", "out", "qrc", "icon-font", "icon-css" })
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    parser.process(app);

    QString error;
    MaterialIcons icons;
    if (!icons.Load(parser.value("icon-font"), parser.value("icon-css"), &error))
        return fail(error);
    const QVector<ManifestEntry> entries = ReadManifest(parser.value("manifest"), &error);
    // ReadManifest signals failure only through the message, so this test relies on Load leaving
    // it empty when it succeeds.
    if (!error.isEmpty())
        return fail(error);

    // The painter holds a reference to the icons, so they must outlive it.
    const Painter painter(icons);
    const QDir out(parser.value("out"));
    QStringList paths;
    for (const ManifestEntry& entry : entries) {
        const QString target = out.filePath(entry.path);
        // An entry's path may name subdirectories, which opening a file for writing would not
        // create.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!produce(entry, painter, parser.value("source"), target, &error))
            return fail(error);
        paths << entry.path;
    }
    // Written last, so a failed entry ends the run before the collection file is touched.
    if (!writeQrc(parser.value("qrc"), paths))
        return fail(QStringLiteral("cannot write %1").arg(parser.value("qrc")));
    return 0;
}
