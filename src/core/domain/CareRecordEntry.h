#pragma once

#include "core/db/Connection.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/CareRecordStore.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace domain {

// One care record as it is stored, each part read by the full key with the
// instrument. Values come as stored (text, trimmed of CHAR padding), NULL as
// an empty string.

// The header's columns in table order, with their values; empty when there is
// no such record (the first row wins when an older program left twins).
QList<QPair<QString, QString>> LerColunasCabecalho(db::Connection &c, const ChaveAtendimento &chave);

// The header as the entry window opens it: every column in its stored form,
// trimmed, and the record's FL_ERRO; nothing when there is no such record.
struct AtendimentoLido {
    RegistroAtendimento registro;
    QString marca;
};
std::optional<AtendimentoLido> LerAtendimento(db::Connection &c, const ChaveAtendimento &chave);

// The record's actions by date and procedure, each as the columns below, in
// this order.
inline const QStringList kColunasAcaoExibidas = {QStringLiteral("CO_ACAO"),
                                                 QStringLiteral("DT_REALIZACAO"),
                                                 QStringLiteral("NO_QUANTIDADE"),
                                                 QStringLiteral("CO_CNS_MEDICO"),
                                                 QStringLiteral("CO_CBO"),
                                                 QStringLiteral("CO_EQUIPE"),
                                                 QStringLiteral("CO_INE"),
                                                 QStringLiteral("CO_SERVICO"),
                                                 QStringLiteral("CO_CLASSIFICACAO"),
                                                 QStringLiteral("CO_CID_PRINCIPAL"),
                                                 QStringLiteral("FL_LOCAL_REALIZACAO"),
                                                 QStringLiteral("CO_AUTORIZACAO"),
                                                 QStringLiteral("FL_ERRO")};
QList<QStringList> LerAcoesExibidas(db::Connection &c, const ChaveAtendimento &chave);

// The record's stored errors by code.
struct ErroGravado {
    QString movimento, codigo, descricao;
};
QList<ErroGravado> LerErrosDoAtendimento(db::Connection &c, const ChaveAtendimento &chave);

// --- Actions of the record being keyed ---------------------------------------
// Each runs in the caller's transaction and neither commits nor rolls back.

// A stored action with the handle of its row, so that a change touches exactly
// that row and never an identical twin.
struct LinhaAcao {
    QString linha;  // the row's handle, as read with it
    AcaoGravada acao;
};
// The record's actions by date and procedure (then storage order).
QList<LinhaAcao> CarregarAcoes(db::Connection &c, const ChaveAtendimento &chave);

// The team columns of an action: before 201508 CO_EQUIPE is the sequence (8)
// and the area (4) and CO_INE empty; from 201508 CO_EQUIPE is empty and
// CO_INE the INE padded to 10.
struct EquipeDaAcao {
    QString CO_EQUIPE, CO_INE;
};
EquipeDaAcao ColunasEquipe(const QString &competencia, const QString &area, const QString &sequencia,
                           const QString &ine);

// The values an insertion or alteration writes, in stored forms: CO_ACAO,
// CO_CID_PRINCIPAL (empty for "PSI"), DT_REALIZACAO, NO_QUANTIDADE, CO_SERVICO,
// CO_CLASSIFICACAO, CO_CNS_MEDICO, CO_CBO, FL_ERRO, FL_LOCAL_REALIZACAO,
// CO_AUTORIZACAO, CO_EQUIPE and CO_INE. The key gives the rest.
void IncluirAcao(db::Connection &c, const ChaveAtendimento &chave, const AcaoGravada &a);
// False when the row is no longer there (nothing changed). "PSI" leaves the
// team columns and the CID alone.
bool AlterarAcao(db::Connection &c, const ChaveAtendimento &chave, const QString &linha, const AcaoGravada &a);
bool ExcluirAcao(db::Connection &c, const ChaveAtendimento &chave, const QString &linha);

// --- The header --------------------------------------------------------------
// In the caller's transaction, without committing. The fields are written in
// their stored forms: names and phones trimmed, nationality, race, origin, exit
// reason and family-health establishment zero-padded (when given), the CEP as
// digits, the municipality's first 6 characters, CO_CARACT_ATENDIMENTO "01".

// A new record: DT_MOVIMENTO the processing month, DT_REGISTRO `hoje`, FL_ERRO "N".
void IncluirAtendimento(db::Connection &c, const RegistroAtendimento &r, const QString &competenciaMovimento,
                        const QDate &hoje);
// A stored record: DT_MOVIMENTO the processing month, except that a record of
// a work month more than three months before it keeps its own; FL_ERRO
// `marca`. False when the record is not there.
bool AlterarAtendimento(db::Connection &c, const RegistroAtendimento &r, const QString &competenciaMovimento,
                        const QString &marca);

// --- Services and classifications of an action --------------------------------

struct ItemCodigo {
    QString codigo, nome;
};
// The services of the processing month whose code is `servico` (the
// instrument's), by code; a month without them gives the month before's.
QList<ItemCodigo> ListarServicos(db::Connection &c, const QString &servico, const QString &competenciaMovimento);
// The classifications of a service with their descriptions, by code: for
// "AD" the classifications 003 and 004 of the service, for "PSI" those of the
// service and the procedure; the month before's when the month has none. A
// classification without a description is left out.
QList<ItemCodigo> ListarClassificacoes(db::Connection &c, const QString &instrumento, const QString &servico,
                                       const QString &procedimento, const QString &competenciaMovimento);

}  // namespace domain
