#pragma once

#include "core/base/Notifier.h"
#include "core/base/Outcome.h"
#include "core/db/Connection.h"

#include <QString>
#include <QStringList>

namespace reference {

// The eight files of the national table kit, in load order.
const QStringList &ArquivosDoKit();
// The file of that name in the folder, whatever its letter case; empty when absent.
QString LocalizarArquivo(const QString &pasta, const QString &nome);
// The folder's files whose names match "s_*.dbf", case-insensitively, sorted.
QStringList ListarArquivosKit(const QString &pasta);

// QOX.INI [XUF] KIT: the last kit folder (the home when never set).
QString LerPastaKit(const QString &home);
void GravarPastaKit(const QString &home, const QString &pasta);

// mensagem: "Importação Concluida!" or why nothing changed.
struct ResultadoImportacaoKit : base::Resultado {
    QString versaoKit;     // the kit version after the import (S_CDN table 55)
    qint64 registros = 0;  // records read
};

// Loads the kit in the folder into the reference tables for the processing
// month, all or nothing: every file is opened and checked first, the whole
// load is one transaction, and any refusal or failure leaves every table as
// it was. Progress gets the total of records, the position, and the table
// title with the key of the row being stored (throttled).
ResultadoImportacaoKit ImportarKit(db::Connection &c, const QString &pasta, const QString &competenciaMovimento,
                                   base::Progress *progress = nullptr);

}  // namespace reference
