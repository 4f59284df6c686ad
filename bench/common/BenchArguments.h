#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A benchmark's command line. Every benchmark takes a few positional numbers
// and words; one it cannot read stops it with its usage instead of running
// a different measurement than the one asked for ("--help" read as a count
// of 0 runs, a word as no time limit). "-h" or "--help" anywhere prints the
// usage and ends the program.
//
// Options and words are taken first, wherever they stand; the positional
// values then follow in order; Finish() refuses whatever is left.
class BenchArguments
{
public:
    BenchArguments(int argc, char** argv, const char* usage);

    bool TakeFlag(const char* flag);
    // The value after "--option", or an empty string when it is absent.
    QString TakeOption(const char* option);
    // The next positional value when it is one of words, else fallback.
    QString TakeWord(const QStringList& words, const QString& fallback);

    int TakeCount(int fallback, int minimum = 1);
    double TakeNumber(double fallback, double minimum);
    // The positional values left, each a count of at least minimum.
    QList<int> TakeCounts(int minimum = 1);
    // A comma-separated list of counts, as given to an option.
    QList<int> Counts(const QString& list, int minimum = 1) const;
    QStringList TakeRest();

    void Finish() const;
    [[noreturn]] void Refuse(const QString& why) const;

private:
    int Count(const QString& text, int minimum) const;

    QString m_program;
    const char* m_usage;
    QStringList m_left;
};
