#pragma once

#include "core/db/Connection.h"
#include "core/domain/CareRecordKey.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace domain {

// One care record as it is stored, each part read by the full key with the
// instrument. Values come as stored (text, trimmed of CHAR padding), NULL as
// an empty string.

// The header's columns in table order, with their values; empty when there is
// no such record (the first row wins when an older program left twins).
QList<QPair<QString, QString>> LerColunasCabecalho(db::Connection &c, const ChaveAtendimento &chave);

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

}  // namespace domain
