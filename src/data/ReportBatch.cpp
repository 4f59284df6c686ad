#include "data/ReportBatch.h"

ReportBatch::~ReportBatch()
{
    Clear();
}

ReportBatch::ReportBatch(ReportBatch&& other) noexcept
    : m_slots(std::move(other.m_slots))
    , m_size(std::exchange(other.m_size, 0))
{
}

ReportBatch& ReportBatch::operator=(ReportBatch&& other) noexcept
{
    if (this != &other) {
        Clear();
        m_slots = std::move(other.m_slots);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

ReportBatch::Slot& ReportBatch::NextSlot()
{
    if (!m_slots)
        m_slots.reset(new Slot[kCapacity]); // no need to clear the slots
    return m_slots[m_size];
}

void ReportBatch::RunAll()
{
    // The count drops before each run: a report whose receiver runs a
    // nested event loop never sees itself or an earlier one again.
    const int count = std::exchange(m_size, 0);
    for (int i = 0; i < count; ++i)
        m_slots[i].handle(m_slots[i], Action::Run);
}

void ReportBatch::Clear()
{
    const int count = std::exchange(m_size, 0);
    for (int i = 0; i < count; ++i)
        m_slots[i].handle(m_slots[i], Action::Release);
}
