/*
 * Makes Brazilian Portuguese the default locale and installs Qt's own qtbase translation for it
 * from Qt's translations folder.
 */
#include "ui/widgets/Idioma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool CarregarIdioma(QCoreApplication &app)
{
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);
    auto *traducao = new QTranslator(&app);
    if (!traducao->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The translator is freed at once when the file cannot be loaded; the default locale set
        // above stays in place.
        delete traducao;
        return false;
    }
    return QCoreApplication::installTranslator(traducao);
}
