/*
 * Keeps one item per stack entry with the rectangle it was drawn in, and lists the item's serial
 * in each grid cell that rectangle touches. Reset lays out the grid the rest works on, so it comes
 * first. Removal takes serials out of the cells before their items go, because the cells to visit
 * are worked out from the item's area. Lookups gather serials from the cells and search the item
 * list to turn them into stack positions.
 */
#include "whiteboard/BoardIndex.h"

#include <algorithm>

void BoardIndex::Reset(const QRect& bounds, size_t entries)
{
    m_Bounds = bounds;
    // Rounded up, so a partial cell covers the edge: a width of 130 gives 3 columns, the last 2
    // pixels wide.
    m_dwColumns = (bounds.width() + kCell - 1) / kCell;
    const int rows = (bounds.height() + kCell - 1) / kCell;
    m_Cells.assign(size_t(std::max(0, m_dwColumns * rows)), {});
    m_Items.clear();
    m_Items.reserve(entries);
    m_dwNextSerial = 0;
}

QRect BoardIndex::Cells(const QRect& area) const
{
    const QRect within = area & m_Bounds;
    // A null QRect ends one before it starts, so the callers' loops over rows and columns do not
    // run.
    if (within.isEmpty())
        return QRect();
    const QPoint from = within.topLeft() - m_Bounds.topLeft();
    // bottomRight is the last pixel inside: x from 60 to 69 spans columns 0 to 1.
    const QPoint to = within.bottomRight() - m_Bounds.topLeft();
    return QRect(QPoint(from.x() / kCell, from.y() / kCell), QPoint(to.x() / kCell, to.y() / kCell));
}

std::vector<quint32>& BoardIndex::Cell(int column, int row)
{
    return m_Cells[size_t(row * m_dwColumns + column)];
}

const std::vector<quint32>& BoardIndex::Cell(int column, int row) const
{
    return m_Cells[size_t(row * m_dwColumns + column)];
}

void BoardIndex::Push(const std::optional<QRect>& area, bool inRun)
{
    // An empty area is still pushed, though listed in no cell, to keep item positions equal to
    // stack positions.
    const Item item { m_dwNextSerial++, (area ? *area : m_Bounds) & m_Bounds, inRun };
    m_Items.push_back(item);
    const QRect cells = Cells(item.area);
    for (int row = cells.top(); row <= cells.bottom(); ++row) {
        for (int column = cells.left(); column <= cells.right(); ++column)
            Cell(column, row).push_back(item.serial);
    }
}

// Serials lie in each cell in ascending order; those at the top of the
// stack are the last of their cells.
void BoardIndex::Unlist(const Item& item)
{
    const QRect cells = Cells(item.area);
    for (int row = cells.top(); row <= cells.bottom(); ++row) {
        for (int column = cells.left(); column <= cells.right(); ++column) {
            std::vector<quint32>& cell = Cell(column, row);
            const auto it = std::lower_bound(cell.begin(), cell.end(), item.serial);
            if (it != cell.end() && *it == item.serial)
                cell.erase(it);
        }
    }
}

void BoardIndex::TruncateTo(size_t entries)
{
    while (m_Items.size() > entries) {
        Unlist(m_Items.back());
        m_Items.pop_back();
    }
}

void BoardIndex::Erase(size_t first, size_t count)
{
    const size_t last = std::min(m_Items.size(), first + count);
    for (size_t i = first; i < last; ++i)
        Unlist(m_Items[i]);
    // With 5 items and first at 7, both ends become 5 and nothing is erased.
    m_Items.erase(m_Items.begin() + ptrdiff_t(std::min(first, last)), m_Items.begin() + ptrdiff_t(last));
}

bool BoardIndex::Cuts(size_t first, size_t count) const
{
    const auto inRun = [this](size_t i) { return i < m_Items.size() && m_Items[i].inRun; };
    // A boundary splits a run when the entry just after it continues one; a count of 0 tests a
    // single boundary.
    return inRun(first) || inRun(first + count);
}

QRect BoardIndex::AreaOf(size_t first, size_t count) const
{
    QRect united;
    // Comparing i - first cannot overflow when count is SIZE_MAX, meaning everything from first
    // on.
    for (size_t i = first; i < m_Items.size() && i - first < count; ++i)
        united |= m_Items[i].area;
    return united;
}

std::vector<size_t> BoardIndex::EntriesWithin(const QRect& rect) const
{
    std::vector<quint32> serials;
    const QRect cells = Cells(rect);
    for (int row = cells.top(); row <= cells.bottom(); ++row) {
        for (int column = cells.left(); column <= cells.right(); ++column) {
            const std::vector<quint32>& cell = Cell(column, row);
            serials.insert(serials.end(), cell.begin(), cell.end());
        }
    }
    // An entry spanning several cells is gathered once from each. Ascending serials are also stack
    // order, which lets the search below only move forward.
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    std::vector<size_t> entries;
    auto from = m_Items.begin();
    for (const quint32 serial : serials) {
        from = std::lower_bound(from, m_Items.end(), serial,
            [](const Item& item, quint32 value) { return item.serial < value; });
        // Sharing a cell is not overlap: columns 0 to 9 and 50 to 59 both lie in cell 0.
        if (from != m_Items.end() && from->area.intersects(rect))
            entries.push_back(size_t(from - m_Items.begin()));
    }
    return entries;
}
