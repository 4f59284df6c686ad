/*
 * Turns the stored scale text into an image folder name and a factor. ApplyScaleValue writes both
 * into the settings object, and the two label functions read the folder back from there. It
 * therefore has to run before them, or they use the default folder.
 */
#include "core/ScaleTable.h"

#include "core/AppNativeProperty.h"

#include <QDebug>

namespace {

struct ScaleRow
{
    const char* value;
    const char* label;
    double factor;
    const char* logLine;
};

// The last row is selected by "1.70": stored settings and builds have always
// used that text for the 1.75 icon set.
const ScaleRow kScaleRows[] = {
    { "1.0", "x1", 1.0, "current scale value 1.0" },
    { "1.25", "x1.25", 1.25, "current scale value 1.25" },
    { "1.5", "x1.5", 1.5, "current scale value 1.5" },
    { "1.70", "x1.75", 1.75, "current scale value 1.75" },
};

} // namespace

bool ApplyScaleValue(const QString& value, AppNativeProperty& property)
{
    for (const ScaleRow& row : kScaleRows) {
        // The text is compared, not the number: "1.70" gives the folder "x1.75" and the factor
        // 1.75, while "1.7" and "1.75" match no row.
        if (value == QLatin1String(row.value)) {
            property.m_strScaleLabel = QString::fromLatin1(row.label);
            property.m_dScaleFactor = row.factor;
            qDebug() << row.logLine;
            return true;
        }
    }
    return false;
}

QString ScaleLabelOf(const AppNativeProperty* property)
{
    const QString label = property ? property->m_strScaleLabel.get() : QString();
    return label.isEmpty() ? QStringLiteral("x1.5") : label;
}

QString WithScaleLabel(const QString& pattern, const AppNativeProperty* property)
{
    // QString::replace changes the text in place, so it works on a copy of the pattern.
    QString text = pattern;
    return text.replace(QLatin1String("%1"), ScaleLabelOf(property));
}
