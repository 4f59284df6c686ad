/*
 * Turns the text manifest into a list of pictures to generate. Each line is split into fields,
 * checked and then expanded, so that one line with a scale placeholder yields an entry for each
 * scale folder. The first malformed line ends the reading and discards what was gathered, so a
 * caller gets the whole list or none of it.
 */
#include "Manifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

struct ScaleFolder
{
    const char* label;
    double factor;
};

const ScaleFolder kScales[] = {
    { "x1", 1.0 },
    { "x1.25", 1.25 },
    { "x1.5", 1.5 },
    { "x1.75", 1.75 },
};

QStringList splitFields(const QString& line)
{
    // The quoted form is tried first, and quotes group just where a field begins: bg="a b" would
    // split at the blank.
    static const QRegularExpression field(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QStringList fields;
    auto it = field.globalMatch(line);
    while (it.hasNext()) {
        const auto match = it.next();
        // Tests whether the quoted group took part, not whether it has text, so "" yields an empty
        // field instead of vanishing.
        fields << (match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2));
    }
    return fields;
}

bool parseSize(const QString& text, QSize* size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false;
    bool okH = false;
    // Without exactly two parts both flags stay false: "40x24" passes, while "40" and "40x24x2"
    // fail.
    if (parts.size() == 2)
        *size = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
    return okW && okH;
}

// Lengths in pixels ("px=15", "radius=2") are given for the x1 size, as
// the size is: a scale folder's picture has them multiplied too, or its
// text would shrink when the picture is drawn at its x1 size.
QStringList scaledArgs(const QStringList& args, double factor)
{
    QStringList scaled;
    for (const QString& arg : args) {
        const int equals = arg.indexOf(QLatin1Char('='));
        // Without an equals sign the index is -1 and name and value are both the whole argument;
        // the test for equals > 0 below leaves such arguments alone.
        const QString name = arg.left(equals);
        bool number = false;
        const double value = arg.mid(equals + 1).toDouble(&number);
        // Rounded to whole pixels: "px=15" at 1.25 is 18.75 and becomes "px=19". Other numeric
        // options, such as a fill ratio, pass unchanged.
        if (equals > 0 && number
            && (name == QLatin1String("px") || name == QLatin1String("radius")))
            scaled << name + QLatin1Char('=') + QString::number(std::lround(value * factor));
        else
            scaled << arg;
    }
    return scaled;
}

void expand(const ManifestEntry& entry, QVector<ManifestEntry>* out)
{
    if (!entry.path.contains(QLatin1String("{scale}"))) {
        out->append(entry);
        return;
    }
    for (const ScaleFolder& scale : kScales) {
        ManifestEntry scaled = entry;
        scaled.path.replace(QLatin1String("{scale}"), QLatin1String(scale.label));
        // Starts from the size in the manifest each time, so rounding does not add up. A width of
        // 15 gives 15, 19, 23 and 26.
        scaled.size = QSize(int(std::lround(entry.size.width() * scale.factor)),
            int(std::lround(entry.size.height() * scale.factor)));
        scaled.args = scaledArgs(entry.args, scale.factor);
        out->append(scaled);
    }
}

} // namespace

// An empty result alone does not mean failure, as a manifest of comments gives one too; `error` is
// written on failure and otherwise left untouched.
QVector<ManifestEntry> ReadManifest(const QString& file, QString* error)
{
    QVector<ManifestEntry> entries;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot open %1").arg(file);
        return {};
    }
    QTextStream stream(&input);
    stream.setCodec("UTF-8");
    int lineNumber = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        // Counted before blank lines and comments are skipped, so messages give the line an editor
        // shows.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = splitFields(line);
        ManifestEntry entry;
        entry.line = lineNumber;
        if (fields.size() < 3 || !parseSize(fields[1], &entry.size)) {
            *error = QStringLiteral("%1:%2: expected <path> <W>x<H> <kind> [args]")
                         .arg(file)
                         .arg(lineNumber);
            return {};
        }
        entry.path = fields[0];
        entry.kind = fields[2];
        entry.args = fields.mid(3);
        expand(entry, &entries);
    }
    return entries;
}
