#include "veilnote/resources/string_table.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace veilnote {

bool installStringTable(QCoreApplication& app, const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QStringLiteral(":/i18n");
    if (!translator->load(locale, QStringLiteral("veilnote"), QStringLiteral("_"), folder) &&
        !translator->load(QStringLiteral("veilnote_en"), folder)) {
        return false;
    }
    translator->setParent(&app); // the application owns it from here on
    if (!QCoreApplication::installTranslator(translator.release())) {
        return false;
    }
    // Qt's own words (Ctrl in shortcuts, the buttons of standard dialogs) in the same language,
    // where the desktop has them installed; without them those stay English.
    auto toolkit = std::make_unique<QTranslator>();
    if (toolkit->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        toolkit->setParent(&app);
        QCoreApplication::installTranslator(toolkit.release());
    }
    return true;
}

} // namespace veilnote
