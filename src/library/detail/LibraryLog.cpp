/*
 * Defines the logging category by whose name library messages can be filtered.
 */
#include "library/detail/LibraryLog.h"

Q_LOGGING_CATEGORY(lcLibrary, "vellomarine.library")
