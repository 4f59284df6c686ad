#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <functional>

namespace nvclass::service {

struct ServiceSettings;

// How much one participant may send a second: chats, board edits and laser
// points by count, every message by its bytes, and strokes by their points.
// Each sender has a bucket per budget that fills at the budget's rate up to
// its burst; a message takes what it costs from each of its budgets, and a
// message that finds one of them short is dropped (and takes nothing). A
// person stays far below the rates, so an honest participant loses nothing
// and keeps its order; a script that floods the room loses the excess, and
// the other participants go on as before. Counting messages alone would let
// a flood through in few large ones: a stroke of 20,000 points costs the
// room as much as thousands of small edits.
class SendRates
{
public:
    enum class Verdict
    {
        Pass,
        Drop,
        // The first drop of a flood: say so once.
        DropAndTell,
    };

    enum class Budget
    {
        ChatMessages,
        BoardEdits,
        LaserPoints,
        Bytes,
        StrokePoints,
        Count,
    };

    // What one message takes: its type (which count it goes to), its size
    // as it came (UTF-8) and the points of its stroke.
    struct Cost
    {
        int type = 0;
        qint64 bytes = 0;
        qint64 points = 0;
    };

    // Milliseconds of a steady clock; tests bring their own.
    using Clock = std::function<qint64()>;

    explicit SendRates(const ServiceSettings& settings, Clock clock = {});

    // `exhausted`, when given, is set to the budget that fell short.
    Verdict take(const QString& userId, const Cost& cost, Budget* exhausted = nullptr);
    // Whether the sender's byte budget holds `bytes` now, taking nothing: a
    // message it cannot pay for is dropped before it is even parsed, so that
    // a flood costs the service no more than its reading.
    Verdict admit(const QString& userId, qint64 bytes);
    // The budget's name and its limit, for the log line that tells a flood.
    QString describe(Budget budget) const;

private:
    static constexpr int kBudgets = int(Budget::Count);

    struct Limit
    {
        qint64 perSecond = 0;
        qint64 burst = 0;
    };
    struct Bucket
    {
        double tokens = -1.0; // below zero: not used yet, full
        qint64 filledAtMs = 0;
        bool flooding = false;
    };
    using Buckets = std::array<Bucket, kBudgets>;

    // The count a type goes to; Budget::Count for none.
    static Budget countOf(int type);
    // What the cost takes from each budget.
    static std::array<qint64, kBudgets> amounts(const Cost& cost);
    void refill(Bucket& bucket, const Limit& limit, qint64 now) const;
    // The verdict on a message the bucket cannot pay for.
    static Verdict shortOf(Bucket& bucket);

    std::array<Limit, kBudgets> m_limits;
    Clock m_clock;
    QHash<QString, Buckets> m_buckets; // by sender
};

} // namespace nvclass::service
