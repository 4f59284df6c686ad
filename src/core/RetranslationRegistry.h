#pragma once

#include <QString>

#include <functional>

// Widgets that show translatable text register a callback under their own
// address; switching the language calls every callback so each can set its
// texts again.
namespace RetranslationRegistry {

using Callback = std::function<void()>;

void RegisterHandler(Callback callback, const void* owner);
// Removes every entry of the owner; the others keep their order.
void Unregister(const void* owner);
// Loads the catalogues of the locale (the system's language when empty),
// sets the layout direction and calls every registered callback. The
// callbacks run outside the registry's lock, so one may register or
// unregister.
void Translate(const QString& localeName);

} // namespace RetranslationRegistry
