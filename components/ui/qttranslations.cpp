/*
 * Installs Qt's Chinese catalogue in the running application and remembers the translator, so that
 * repeated calls return early.
 */
#include "components/ui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace ui {

bool InstallQtChineseTexts()
{
    // Becomes null when the application deletes its child translator, so a later application
    // object gets its own.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Set before loading, so it holds even when the catalogue is absent.
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(app);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace ui
