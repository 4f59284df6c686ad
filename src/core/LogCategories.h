#pragma once

#include <QLoggingCategory>

// Lines written for every classroom message. A category, so that their text
// is only built while the category is enabled (it is by default; a rule such
// as QT_LOGGING_RULES="nvclass.channel.debug=false" turns it off).
Q_DECLARE_LOGGING_CATEGORY(lcChannel)
