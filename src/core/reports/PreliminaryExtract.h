#pragma once

// The preliminary production extract: the home-care actions of the recent
// processing months, one file per processing month, with the descriptions of
// their codes beside them.

#include "core/base/Notifier.h"
#include "core/base/Outcome.h"
#include "core/db/Connection.h"
#include "core/reports/AttendanceList.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

struct FiltroPrevia {
    QString movimento;    // the processing month, "YYYYMM"
    QString quex;         // as typed, trimmed; empty: TODOS
    QString competencia;  // a processing month as typed, trimmed; empty: TODAS (from six months before)
};

// The window's lists: the processing month's establishments, and the
// processing months stored from six months before the processing month,
// latest first.
QStringList EstabelecimentosDaPrevia(db::Connection &c, const QString &movimento);
QStringList MesesDaPrevia(db::Connection &c, const QString &movimento);

struct ArquivoPrevia {
    QString nome;  // file name without folder
    qint64 linhas = 0;
};

struct ResultadoPrevia : base::Resultado {
    QList<ArquivoPrevia> arquivos;  // the files finished, in month order
};

// Reasons of a refusal.
enum MotivoPrevia { PreviaSemLinhas = 1, PreviaSemGestor = 2, PreviaPastaInvalida = 3, PreviaDesistiu = 4 };

inline const QString kMsgGestorPrevia =
    QStringLiteral("O cadastro de indentificação do Gestor deve ser preenchido !!!\rOpção: Menu/Operação/Gestor.");

// "QuiralAD_PREVIA_" + IBGE + month + ".TXT" / ".xlsx".
QString NomeArquivoPrevia(const QString &ibge, const QString &mes, FormatoArquivo formato);
// The header line of the text files (ending with ";") and the sheet's columns.
QString CabecalhoTextoPrevia();
QStringList ColunasPlanilhaPrevia();

// Writes one file per processing month found into `pasta`. Refused (nothing
// written) when nothing matches ("Não foi encontrado nenhum registro para a
// competência: MM/YYYY" of the processing month), when the manager's IBGE is
// not six digits (kMsgGestorPrevia), when the folder is not one, or when the
// operator declines to replace files that exist (empty message). A failure
// keeps the files finished before it. Done: the success message.
ResultadoPrevia GerarPrevia(db::Connection &c, base::Notifier &n, const FiltroPrevia &filtro, const QString &pasta,
                            FormatoArquivo formato, base::Progress *progresso = nullptr);

}  // namespace reports
