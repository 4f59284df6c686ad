#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The reports of one piece of a turn (see ReportQueue), kept in one block
// of fixed slots: a report costs no allocation of its own, which at a few
// reports a message would cost the worker as much as the report's values.
// A report is a callable with no arguments, small enough for a slot (the
// data layer's are a few implicitly shared values).
// Threads: filled on one thread, then handed over whole (moved) to the one
// that runs it.
class ReportBatch
{
public:
    static constexpr int kCapacity = 64;
    static constexpr std::size_t kSlotBytes = 120;

    ReportBatch() = default;
    ~ReportBatch();
    ReportBatch(ReportBatch&& other) noexcept;
    ReportBatch& operator=(ReportBatch&& other) noexcept;
    ReportBatch(const ReportBatch&) = delete;
    ReportBatch& operator=(const ReportBatch&) = delete;

    // Only while size() < kCapacity.
    template <typename Report>
    void Append(Report&& report)
    {
        using Stored = std::decay_t<Report>;
        static_assert(sizeof(Stored) <= kSlotBytes, "a report too large for a slot");
        static_assert(alignof(Stored) <= alignof(std::max_align_t), "a report aligned too strictly");
        Slot& slot = NextSlot();
        ::new (static_cast<void*>(slot.bytes)) Stored(std::forward<Report>(report));
        slot.handle = &Handle<Stored>;
        ++m_size;
    }

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Runs the reports in the order appended and lets go of each as it ran,
    // on the calling thread; the batch is empty afterwards.
    void RunAll();
    // Lets go of the reports without running them.
    void Clear();

private:
    enum class Action
    {
        Run,
        Release,
    };
    struct Slot
    {
        void (*handle)(Slot& slot, Action action) = nullptr;
        alignas(std::max_align_t) unsigned char bytes[kSlotBytes];
    };

    template <typename Stored>
    static void Handle(Slot& slot, Action action)
    {
        Stored* report = std::launder(reinterpret_cast<Stored*>(slot.bytes));
        if (action == Action::Run)
            (*report)();
        report->~Stored();
    }

    Slot& NextSlot();

    std::unique_ptr<Slot[]> m_slots; // allocated with the first report
    int m_size = 0;
};
