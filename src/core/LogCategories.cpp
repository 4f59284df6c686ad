/*
 * Defines the logging category that the channel's message lines use.
 */
#include "core/LogCategories.h"

Q_LOGGING_CATEGORY(lcChannel, "nvclass.channel")
