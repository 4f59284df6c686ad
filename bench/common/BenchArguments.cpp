/*
 * Holds the arguments as a list of strings, and a Take method removes from it what it uses, so the
 * remainder tells the next call where to go on and Finish what nobody asked for. This sets the
 * order of calls: flags and options come out from anywhere in the list first, then positional
 * values from its front. A value that cannot be read goes to Refuse, which does not return, so no
 * caller has to check for an error.
 */
#include "BenchArguments.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

BenchArguments::BenchArguments(int argc, char** argv, const char* usage)
    : m_program(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName())
    , m_usage(usage)
{
    for (int i = 1; i < argc; ++i)
        m_left << QString::fromLocal8Bit(argv[i]);
    if (m_left.contains(QLatin1String("-h")) || m_left.contains(QLatin1String("--help"))) {
        std::printf("usage: %s %s\n", qPrintable(m_program), m_usage);
        std::exit(0);
    }
}

bool BenchArguments::TakeFlag(const char* flag)
{
    return m_left.removeAll(QLatin1String(flag)) > 0;
}

QString BenchArguments::TakeOption(const char* option)
{
    const int at = m_left.indexOf(QLatin1String(option));
    if (at < 0)
        return QString();
    if (at + 1 >= m_left.size())
        Refuse(QStringLiteral("%1 needs a value").arg(QLatin1String(option)));
    const QString value = m_left.at(at + 1);
    // Only the first occurrence and its value go: taking "--sizes" from "--sizes 5 7" gives 5 and
    // leaves 7 as a positional value.
    m_left.erase(m_left.begin() + at, m_left.begin() + at + 2);
    return value;
}

QString BenchArguments::TakeWord(const QStringList& words, const QString& fallback)
{
    // A word that is not in the list stays in place, for the next Take call or for Finish to
    // refuse.
    if (m_left.isEmpty() || !words.contains(m_left.first()))
        return fallback;
    return m_left.takeFirst();
}

int BenchArguments::TakeCount(int fallback, int minimum)
{
    return m_left.isEmpty() ? fallback : Count(m_left.takeFirst(), minimum);
}

double BenchArguments::TakeNumber(double fallback, double minimum)
{
    if (m_left.isEmpty())
        return fallback;
    const QString text = m_left.takeFirst();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < minimum)
        Refuse(QStringLiteral("'%1' is not a number of at least %2").arg(text).arg(minimum));
    return value;
}

QList<int> BenchArguments::TakeCounts(int minimum)
{
    QList<int> counts;
    while (!m_left.isEmpty())
        counts << Count(m_left.takeFirst(), minimum);
    return counts;
}

QList<int> BenchArguments::Counts(const QString& list, int minimum) const
{
    QList<int> counts;
    // An empty part is refused like any other text that is not a number, so "1,,2" and an empty
    // list both end the program.
    for (const QString& part : list.split(QLatin1Char(',')))
        counts << Count(part, minimum);
    return counts;
}

QStringList BenchArguments::TakeRest()
{
    QStringList rest;
    rest.swap(m_left);
    return rest;
}

void BenchArguments::Finish() const
{
    if (!m_left.isEmpty())
        Refuse(QStringLiteral("unexpected '%1'").arg(m_left.join(QLatin1Char(' '))));
}

void BenchArguments::Refuse(const QString& why) const
{
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", qPrintable(m_program), qPrintable(why),
        qPrintable(m_program), m_usage);
    std::exit(2);
}

int BenchArguments::Count(const QString& text, int minimum) const
{
    bool ok = false;
    // toInt fails on overflow too, so 3000000000 is refused, not wrapped.
    const int value = text.toInt(&ok);
    if (!ok || value < minimum)
        Refuse(QStringLiteral("'%1' is not a whole number of at least %2").arg(text).arg(minimum));
    return value;
}
