/*
 * Makes Chinese (China) the default locale and installs Qt's own qtbase and qtmultimedia Chinese
 * catalogues from Qt's translations folder. A catalogue that fails to load is deleted; one that
 * loads is owned by the application.
 */
#include "platform/base/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

QLocale programLocale()
{
    return QLocale(QLocale::Chinese, QLocale::China);
}

void InstallQtTranslations(QCoreApplication &app)
{
    QLocale::setDefault(programLocale());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase", "qtmultimedia"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QString::fromLatin1(catalogue) + QStringLiteral("_zh_CN"), folder))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace platform
