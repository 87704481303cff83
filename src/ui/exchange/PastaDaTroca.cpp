/*
 * Reads and writes, in section XUF of QOX.INI, the folder each exchange window starts in, under
 * that window's own key. Reading falls back to the home folder, and a failed write is reported
 * through the notifier instead of being thrown.
 */
#include "ui/exchange/PastaDaTroca.h"

#include "core/app/DataModule.h"
#include "core/base/IniFile.h"
#include "core/base/Notifier.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {
const QString kSecaoIni = QStringLiteral("XUF");
}

QString PastaLembrada(const app::DmPrincipal &dm, const QString &chave)
{
    const QString pasta = base::IniFile(dm.qoxIni()).value(kSecaoIni, chave);
    if (!pasta.isEmpty() && QFileInfo(pasta).isDir())
        return pasta;
    return QDir::homePath();
}

void LembrarPasta(app::DmPrincipal &dm, const QString &chave, const QString &pasta)
{
    try {
        base::IniFile ini(dm.qoxIni());
        ini.setValue(kSecaoIni, chave, pasta);
        ini.save();
    } catch (const std::exception &e) {
        base::MostrarErro(dm.notifier(), QString::fromLocal8Bit(e.what()));
    }
}
