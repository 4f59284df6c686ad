#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <functional>

namespace nvclass::service {

struct ServiceSettings;

// How many chats, board edits and laser points one participant may send a
// second. Each sender has a bucket per kind that fills at the kind's rate up
// to its burst; a message takes one from it, and a message that finds it
// empty is dropped. A person stays far below the rates, so an honest
// participant loses nothing and keeps its order; a script that floods the
// room loses the excess, and the other participants go on as before.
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

    // Milliseconds of a steady clock; tests bring their own.
    using Clock = std::function<qint64()>;

    explicit SendRates(const ServiceSettings& settings, Clock clock = {});

    Verdict take(const QString& userId, int type);
    // The kind's name and its limit, for the log line that tells a flood.
    QString describe(int type) const;

private:
    enum Kind
    {
        ChatKind,
        BoardKind,
        LaserKind,
        KindCount,
        Unlimited = KindCount,
    };
    struct Limit
    {
        int perSecond = 0;
        int burst = 0;
    };
    struct Bucket
    {
        double tokens = -1.0; // below zero: not used yet, full
        qint64 filledAtMs = 0;
        bool flooding = false;
    };

    static Kind kindOf(int type);
    void refill(Bucket& bucket, const Limit& limit) const;

    std::array<Limit, KindCount> m_limits;
    Clock m_clock;
    QHash<QString, std::array<Bucket, KindCount>> m_buckets; // by sender
};

} // namespace nvclass::service
