#pragma once

#include "core/db/Error.h"
#include "core/db/Value.h"

#include <QList>
#include <QString>

namespace domain {

// Which document column a search tries first. Only one document is ever
// filled, so both pick the same rows; they differ only on malformed data.
enum class RegraPaciente { CpfPrimeiro, CnsPrimeiro };

inline const QString kCnsZerado = QStringLiteral("000000000000000");
inline const QString kCpfZerado = QStringLiteral("00000000000");

// The stored forms: CNS 15 digits, CPF 11, left-padded with zeros after trimming.
QString CnsCanonico(const QString &cns);
QString CpfCanonico(const QString &cpf);

// The patient condition of every query that finds a care record, its actions
// or its errors by key: "CO_CPF_PACIENTE = :vCPF_PACIENTE" for a CPF patient,
// "CO_CNS_PACIENTE = :vCNS_PACIENTE" otherwise (alias "A" gives "A.CO_..."),
// with its parameter appended to params.
QString CondicaoPaciente(const QString &cns, const QString &cpf, QList<db::Param> &params, const QString &alias = {},
                         RegraPaciente regra = RegraPaciente::CpfPrimeiro);

// The same for a record that came in a file line naming its patient by no
// document (a home-care line of the production file carries no CPF): both
// documents zero is then no identity, so the name (accents and case aside, as
// the file writes names in plain letters) and the birth date narrow it.
QString CondicaoPacienteDaLinha(const QString &cns, const QString &cpf, const QString &nome, const QString &nascimento,
                                QList<db::Param> &params, const QString &alias = {});

// The identity of a care record, in stored forms.
struct ChaveAtendimento {
    QString numero;           // NU_ATENDIMENTO
    QString competencia;      // "YYYYMM"
    QString estabelecimento;  // 7 digits
    QString cns;              // 15 digits (zeros for a CPF patient)
    QString cpf;              // 11 digits (zeros for a CNS patient)
    QString inicio;           // "YYYYMMDD"
    QString instrumento;      // "AD" or "PSI"; empty matches both

    // Accepts the typed forms too ("MM/YYYY", "DD/MM/YYYY", unpadded codes).
    static ChaveAtendimento de(const QString &numero, const QString &competencia, const QString &estabelecimento,
                               const QString &cns, const QString &cpf, const QString &inicio,
                               const QString &instrumento = {});
};

// "NU_ATENDIMENTO = :vNU_ATENDIMENTO AND DT_COMPETENCIA = ... AND <patient> AND DT_INICIO = ..."
// [AND TP_INSTRUMENTO = ...] for the header and action tables (establishment
// column CO_QUEX_EXECUTANTE) or the error table (CO_QUEX).
enum class TabelaAtendimento { Cabecalho, Acoes, Erros };
QString CondicaoChave(const ChaveAtendimento &chave, TabelaAtendimento tabela, QList<db::Param> &params,
                      const QString &alias = {}, RegraPaciente regra = RegraPaciente::CpfPrimeiro);

// The patient part of a join between a header (alias `cabecalho`) and a table
// that repeats its key (alias `outra`): the CNS unless the header holds the
// zero CNS, then the CPF. The other table's columns are compared as
// expressions, so the engine never looks up by index the zeros that every
// other patient holds there.
QString JuncaoPaciente(const QString &cabecalho, const QString &outra);

// One copy of each care record, whichever seat saves or imports it: a unique
// index over the record's identity as the entry window and the import test it
// (month, establishment, start, instrument, the patient's CNS and CPF). A
// patient with neither document (a home-care line carries no CPF) is told
// apart by name and birth date, as the import matches such a line.
inline const QString kIndiceAtendimentoUnico = QStringLiteral("S_QOX_AD_UNICO");
inline const QString kExpressaoAtendimentoUnico = QStringLiteral(
    "DT_COMPETENCIA || '|' || CO_QUEX_EXECUTANTE || '|' || DT_INICIO || '|' || COALESCE(TP_INSTRUMENTO, '') || '|' || "
    "CO_CNS_PACIENTE || '|' || COALESCE(CO_CPF_PACIENTE, '00000000000') || CASE WHEN CO_CNS_PACIENTE = "
    "'000000000000000' AND COALESCE(CO_CPF_PACIENTE, '00000000000') = '00000000000' THEN '|' || "
    "COALESCE(NM_PACIENTE, '') || '|' || COALESCE(DT_NASC, '') ELSE '' END");

// A write refused because the record is already in the database: another
// seat saved or imported it first (or holds it, not yet committed).
bool AtendimentoRepetido(const db::DbError &erro);
inline const QString kMsgAtendimentoRepetido =
    QStringLiteral("ESTE ATENDIMENTO JÁ ESTÁ NO BANCO DE DADOS: OUTRO POSTO ACABA DE GRAVÁ-LO OU IMPORTÁ-LO.");

}  // namespace domain
