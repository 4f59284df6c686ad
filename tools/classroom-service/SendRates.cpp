/*
 * Keeps a token bucket per sender and budget and decides whether a message passes. Buckets are
 * refilled lazily from the clock when a message needs them, so no timer runs. admit looks at the
 * byte bucket alone and take charges all budgets of a message, while both share the flag that lets
 * a flood be told once. No lock guards the buckets, so calls must not overlap.
 */
#include "SendRates.h"

#include "MessageType.h"
#include "ServiceSettings.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace nvclass::service {

namespace {

// A std::function must be copyable, so the timer is shared and all copies of the clock count from
// the same start.
SendRates::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

} // namespace

SendRates::SendRates(const ServiceSettings& settings, Clock clock)
    : m_limits { { { settings.chatPerSecond, settings.chatBurst },
        { settings.boardEditsPerSecond, settings.boardEditsBurst },
        { settings.laserPointsPerSecond, settings.laserPointsBurst },
        { settings.bytesPerSecond, settings.bytesBurst },
        { settings.strokePointsPerSecond, settings.strokePointsBurst } } }
    , m_clock(clock ? std::move(clock) : steadyClock())
{ }

SendRates::Budget SendRates::countOf(int type)
{
    switch (type) {
    case Chat:
    case ChatImage:
        return Budget::ChatMessages;
    case Shape:
    case Undo:
    case Redo:
    case Reset:
    case Eraser:
    case TextMove:
        return Budget::BoardEdits;
    case LaserPointer:
        return Budget::LaserPoints;
    default:
        return Budget::Count;
    }
}

// A chat of 300 bytes without a stroke costs 1 chat message, 300 bytes and nothing else.
std::array<qint64, SendRates::kBudgets> SendRates::amounts(const Cost& cost)
{
    std::array<qint64, kBudgets> amounts {};
    const Budget count = countOf(cost.type);
    // Budget::Count is one past the last index, so a type without a count must not reach the
    // array.
    if (count != Budget::Count)
        amounts.at(int(count)) = 1;
    amounts.at(int(Budget::Bytes)) = cost.bytes;
    amounts.at(int(Budget::StrokePoints)) = cost.points;
    return amounts;
}

void SendRates::refill(Bucket& bucket, const Limit& limit, qint64 now) const
{
    if (bucket.tokens < 0.0)
        bucket.tokens = double(limit.burst);
    // Read before the refill, so that only the step from short to full ends a flood.
    const bool wasFull = bucket.tokens >= double(limit.burst);
    const double gained = double(now - bucket.filledAtMs) * double(limit.perSecond) / 1000.0;
    // At 10 a second, 250 ms bring 2.5 tokens; fractions are kept, so frequent calls lose nothing.
    bucket.tokens = std::min(double(limit.burst), bucket.tokens + gained);
    bucket.filledAtMs = now;
    // A flood is over once the sender has been slow long enough to fill the
    // bucket again; the next one is told anew. One that stays full (its
    // messages are larger than a burst) goes on untold.
    if (!wasFull && bucket.tokens >= double(limit.burst))
        bucket.flooding = false;
}

// Checks all budgets first and charges them afterwards, so a dropped message costs nothing. If
// several are short, the first in enum order is reported and carries the flood flag.
SendRates::Verdict SendRates::take(const QString& userId, const Cost& cost, Budget* exhausted)
{
    const std::array<qint64, kBudgets> wanted = amounts(cost);
    Buckets& buckets = m_buckets[userId];
    const qint64 now = m_clock();
    Bucket* shortBucket = nullptr;
    for (int b = 0; b < kBudgets; ++b) {
        if (wanted.at(b) == 0)
            continue;
        Bucket& bucket = buckets.at(b);
        refill(bucket, m_limits.at(b), now);
        if (!shortBucket && bucket.tokens < double(wanted.at(b))) {
            shortBucket = &bucket;
            if (exhausted)
                *exhausted = Budget(b);
        }
    }
    if (!shortBucket) {
        // Budgets skipped above lose zero, which also leaves the negative mark of an unused bucket
        // as it is.
        for (int b = 0; b < kBudgets; ++b)
            buckets.at(b).tokens -= double(wanted.at(b));
        return Verdict::Pass;
    }
    return shortOf(*shortBucket);
}

// A refusal here sets the byte bucket's flood flag, so a later shortage of bytes in take is
// dropped silently until the bucket has been full again.
SendRates::Verdict SendRates::admit(const QString& userId, qint64 bytes)
{
    const int b = int(Budget::Bytes);
    Bucket& bucket = m_buckets[userId].at(b);
    refill(bucket, m_limits.at(b), m_clock());
    return bucket.tokens >= double(bytes) ? Verdict::Pass : shortOf(bucket);
}

SendRates::Verdict SendRates::shortOf(Bucket& bucket)
{
    if (bucket.flooding)
        return Verdict::Drop;
    bucket.flooding = true;
    return Verdict::DropAndTell;
}

QString SendRates::describe(Budget budget) const
{
    // Indexed by Budget, so the order must follow the enum.
    static const char* const names[]
        = { "chat messages", "board edits", "laser points", "bytes", "stroke points" };
    if (budget == Budget::Count)
        return QString();
    const Limit& limit = m_limits.at(int(budget));
    return QStringLiteral("%1 (at most %2 a second, %3 at once)")
        .arg(QLatin1String(names[int(budget)]))
        .arg(limit.perSecond)
        .arg(limit.burst);
}

} // namespace nvclass::service
