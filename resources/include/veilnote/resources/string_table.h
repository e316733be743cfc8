// Loads the application's string table.
#pragma once

#include <QLocale>

class QCoreApplication;

namespace veilnote {

// Installs the string table for the locale's language into the application, falling back to
// English as the language the keys are written in. Returns false when no table could be loaded,
// in which case every key shows verbatim.
bool installStringTable(QCoreApplication& app, const QLocale& locale = QLocale());

} // namespace veilnote
