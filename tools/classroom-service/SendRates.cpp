#include "SendRates.h"

#include "MessageType.h"
#include "ServiceSettings.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace nvclass::service {

namespace {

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
        { settings.laserPointsPerSecond, settings.laserPointsBurst } } }
    , m_clock(clock ? std::move(clock) : steadyClock())
{ }

SendRates::Kind SendRates::kindOf(int type)
{
    switch (type) {
    case Chat:
    case ChatImage:
        return ChatKind;
    case Shape:
    case Undo:
    case Redo:
    case Reset:
    case Eraser:
    case TextMove:
        return BoardKind;
    case LaserPointer:
        return LaserKind;
    default:
        return Unlimited;
    }
}

void SendRates::refill(Bucket& bucket, const Limit& limit) const
{
    const qint64 now = m_clock();
    if (bucket.tokens < 0.0)
        bucket.tokens = limit.burst;
    const double gained = double(now - bucket.filledAtMs) * limit.perSecond / 1000.0;
    bucket.tokens = std::min(double(limit.burst), bucket.tokens + gained);
    bucket.filledAtMs = now;
}

SendRates::Verdict SendRates::take(const QString& userId, int type)
{
    const Kind kind = kindOf(type);
    if (kind == Unlimited)
        return Verdict::Pass;
    const Limit& limit = m_limits.at(kind);
    Bucket& bucket = m_buckets[userId][kind];
    refill(bucket, limit);
    // A flood is over once the sender has been slow long enough to fill its
    // bucket again; the next one is told anew.
    if (bucket.tokens >= limit.burst)
        bucket.flooding = false;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return Verdict::Pass;
    }
    if (bucket.flooding)
        return Verdict::Drop;
    bucket.flooding = true;
    return Verdict::DropAndTell;
}

QString SendRates::describe(int type) const
{
    static const char* const names[] = { "chat messages", "board edits", "laser points" };
    const Kind kind = kindOf(type);
    if (kind == Unlimited)
        return QString();
    return QStringLiteral("%1 (at most %2 a second, %3 at once)")
        .arg(QLatin1String(names[kind]))
        .arg(m_limits.at(kind).perSecond)
        .arg(m_limits.at(kind).burst);
}

} // namespace nvclass::service
