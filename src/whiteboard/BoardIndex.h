#pragma once

#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

// Where each entry of a board's undo stack was drawn, in the surface's
// pixels, and a grid of cells over the surface that finds the entries drawn
// within a part of it without going through the whole stack. A board of
// many thousand shapes then draws a part again (an undo far below the top,
// an erased shape) from the few hundred shapes that lie there.
//
// Entries are held in stack order. Each carries a serial number that grows
// with every entry added, so that the cells need no renumbering when
// entries are taken out of the middle.
class BoardIndex
{
public:
    // Emptied, for a surface of that size, with room for `entries` entries
    // made at once: the list of a large board would otherwise move to a
    // block twice its size as it grows, and the first writes to tens of
    // megabytes of fresh memory hold the thread for a tenth of a second or
    // more. Reserved, the memory is written a slice of drawing at a time.
    void Reset(const QRect& bounds, size_t entries);
    // The next entry of the stack, drawn within `area`; none stands for
    // anywhere on the surface. `inRun` marks an entry of a stroke drawn as
    // one picture other than its first, which holds the picture's area.
    void Push(const std::optional<QRect>& area, bool inRun = false);
    // Keeps the first `entries` entries.
    void TruncateTo(size_t entries);
    // Takes out `count` entries from `first` on.
    void Erase(size_t first, size_t count);
    size_t Size() const { return m_Items.size(); }
    // Whether taking out [first, first + count) would split a stroke drawn
    // as one picture.
    bool Cuts(size_t first, size_t count) const;
    // The part of the surface the entries [first, first + count) were drawn
    // on (count clipped to what is held).
    QRect AreaOf(size_t first, size_t count) const;
    // The entries drawn within `rect`, in stack order.
    std::vector<size_t> EntriesWithin(const QRect& rect) const;

private:
    struct Item
    {
        quint32 serial = 0;
        QRect area;
        bool inRun = false;
    };

    static constexpr int kCell = 64;

    // The cells `area` lies on, as a rectangle of cell coordinates.
    QRect Cells(const QRect& area) const;
    std::vector<quint32>& Cell(int column, int row);
    const std::vector<quint32>& Cell(int column, int row) const;
    void Unlist(const Item& item);

    QRect m_Bounds;
    int m_dwColumns = 0;
    std::vector<Item> m_Items;
    std::vector<std::vector<quint32>> m_Cells;
    quint32 m_dwNextSerial = 0;
};
