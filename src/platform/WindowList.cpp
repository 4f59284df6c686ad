/*
 * Gives out the window layer set by SetInstance, or a shared X11 one built on first use, and
 * filters window lists down to what may be shared.
 */
#include "platform/WindowList.h"

#include "platform/WindowRedirect.h"
#include "platform/X11WindowList.h"

namespace {

WindowList* s_list = nullptr;

WindowList& x11List()
{
    static X11WindowList list;
    return list;
}

constexpr int kMinSide = 101;

} // namespace

WindowList::~WindowList()
{
    if (s_list == this)
        s_list = nullptr;
}

std::unique_ptr<WindowRedirect> WindowList::KeepOwnPicture(qint64)
{
    return nullptr;
}

WindowList& WindowList::Instance()
{
    return s_list ? *s_list : x11List();
}

void WindowList::SetInstance(WindowList* list)
{
    s_list = list;
}

QList<WindowDescription> WindowList::Shareable(
    const QList<WindowDescription>& windows, qint64 ownPid)
{
    QList<WindowDescription> kept;
    for (const WindowDescription& window : windows) {
        // The cut to int comes before the comparison: a width of 100.9 becomes 100 and is refused,
        // 101.0 passes, and an x of -0.5 becomes 0 and passes.
        if (!window.shareable || int(window.bounds.width()) < kMinSide
            || int(window.bounds.height()) < kMinSide || int(window.bounds.x()) < 0
            || int(window.bounds.y()) < 0 || window.ownerPid == ownPid)
            continue;
        kept.append(window);
    }
    return kept;
}
