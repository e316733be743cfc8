#include "veilnote/resources/string_table.h"

#include <QCoreApplication>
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
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace veilnote
