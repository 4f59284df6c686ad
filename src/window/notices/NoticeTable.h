#pragma once

#include "core/NoticeCodes.h"

// How the classroom shows each notice code (core/NoticeCodes.h): a blue
// banner for good news, a yellow banner for warnings, a dialog card where
// the user has to act, or nothing at all.
enum class NoticeLook
{
    None,
    Blue,
    Yellow,
    Dialog
};

struct NoticeEntry
{
    int code;
    NoticeLook look;
    const char* text; // UTF-8, shown as written
};

// The entry of `code`; null for a code outside the table.
const NoticeEntry* FindNotice(int code);
