/*
 * Builds the SQL pieces that find a care record by its key: the patient condition, the full key
 * condition and the patient join between a header and another table. Each condition appends its
 * named parameters to the caller's list, so the returned text and the list must be used together.
 * Key values are first brought to stored forms (padded CNS, CPF and establishment, "YYYYMM" month,
 * "YYYYMMDD" start), and the conditions compare against those forms. AtendimentoRepetido tells a
 * duplicate of the record's unique index apart from other database errors.
 */
#include "core/domain/CareRecordKey.h"

#include "core/domain/ValueRules.h"

namespace domain {

bool AtendimentoRepetido(const db::DbError &erro)
{
    // Either duplicate code counts, but only when the message names the record's unique index, so
    // a duplicate on any other index is not taken as a repeated record.
    return (erro.hasCode(db::code::noDup) || erro.hasCode(db::code::uniqueKeyViolation))
           && erro.text().contains(kIndiceAtendimentoUnico);
}

QString CnsCanonico(const QString &cns) { return CompletarComZeros(15, cns); }
QString CpfCanonico(const QString &cpf) { return CompletarComZeros(11, cpf); }

QString CondicaoPaciente(const QString &cns, const QString &cpf, QList<db::Param> &params, const QString &alias,
                         RegraPaciente regra)
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    const QString c = CnsCanonico(cns), f = CpfCanonico(cpf);
    // CpfPrimeiro picks the CPF whenever it is not all zeros; CnsPrimeiro picks it only when the
    // CNS is all zeros. With CNS "123" (padded "000000000000123") and a zero CPF, both rules pick
    // the CNS.
    const bool porCpf = regra == RegraPaciente::CpfPrimeiro ? f != kCpfZerado : c == kCnsZerado;
    if (porCpf) {
        params.append({QStringLiteral("vCPF_PACIENTE"), f});
        return p + QStringLiteral("CO_CPF_PACIENTE = :vCPF_PACIENTE");
    }
    params.append({QStringLiteral("vCNS_PACIENTE"), c});
    return p + QStringLiteral("CO_CNS_PACIENTE = :vCNS_PACIENTE");
}

QString CondicaoPacienteDaLinha(const QString &cns, const QString &cpf, const QString &nome, const QString &nascimento,
                                QList<db::Param> &params, const QString &alias)
{
    const QString condicao = CondicaoPaciente(cns, cpf, params, alias);
    // A non-zero document is enough on its own. With both documents zero, the condition above
    // compares against the zero CNS, so name and birth date are added to narrow it.
    if (CnsCanonico(cns) != kCnsZerado || CpfCanonico(cpf) != kCpfZerado)
        return condicao;
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    params.append({QStringLiteral("vNM_PACIENTE"), nome.trimmed()});
    params.append({QStringLiteral("vDT_NASC"), nascimento.trimmed()});
    return condicao + QStringLiteral(" AND ") + SemAcentosNoBanco(p + QStringLiteral("NM_PACIENTE"))
           + QStringLiteral(" = :vNM_PACIENTE AND ") + p + QStringLiteral("DT_NASC = :vDT_NASC");
}

ChaveAtendimento ChaveAtendimento::de(const QString &numero, const QString &competencia, const QString &estabelecimento,
                                      const QString &cns, const QString &cpf, const QString &inicio,
                                      const QString &instrumento)
{
    ChaveAtendimento k;
    k.numero = numero.trimmed();
    k.competencia = DesformatarCompetencia(competencia.trimmed());
    k.estabelecimento = CompletarComZeros(7, estabelecimento);
    k.cns = CnsCanonico(cns);
    k.cpf = CpfCanonico(cpf);
    k.inicio = DataParaAnoMesDia(inicio.trimmed());
    k.instrumento = instrumento.trimmed();
    return k;
}

QString CondicaoChave(const ChaveAtendimento &chave, TabelaAtendimento tabela, QList<db::Param> &params,
                      const QString &alias, RegraPaciente regra)
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    // Both columns are bound to the same :vCO_QUEX parameter.
    const QString estab =
        tabela == TabelaAtendimento::Erros ? QStringLiteral("CO_QUEX") : QStringLiteral("CO_QUEX_EXECUTANTE");
    QString sql = p + QStringLiteral("NU_ATENDIMENTO = :vNU_ATENDIMENTO AND ") + p
                  + QStringLiteral("DT_COMPETENCIA = :vDT_COMPETENCIA AND ") + p + estab
                  + QStringLiteral(" = :vCO_QUEX AND ") + CondicaoPaciente(chave.cns, chave.cpf, params, alias, regra)
                  + QStringLiteral(" AND ") + p + QStringLiteral("DT_INICIO = :vDT_INICIO");
    params.append({QStringLiteral("vNU_ATENDIMENTO"), chave.numero});
    params.append({QStringLiteral("vDT_COMPETENCIA"), chave.competencia});
    params.append({QStringLiteral("vCO_QUEX"), chave.estabelecimento});
    params.append({QStringLiteral("vDT_INICIO"), chave.inicio});
    // An empty instrument adds no condition, so the key then matches records of either instrument.
    if (!chave.instrumento.isEmpty()) {
        sql += QStringLiteral(" AND ") + p + QStringLiteral("TP_INSTRUMENTO = :vTP_INSTRUMENTO");
        params.append({QStringLiteral("vTP_INSTRUMENTO"), chave.instrumento});
    }
    return sql;
}

QString JuncaoPaciente(const QString &cabecalho, const QString &outra)
{
    const QString h = cabecalho + u'.', o = outra + u'.';
    const QString zeros = u'\'' + kCnsZerado + u'\'';
    // %3 is the quoted zero CNS. The CPF branch applies only when the header's CNS equals it, so a
    // CNS patient never matches on its zero CPF.
    return QStringLiteral("((%1CO_CNS_PACIENTE <> %3 AND %2CO_CNS_PACIENTE || '' = %1CO_CNS_PACIENTE)"
                          " OR (%1CO_CNS_PACIENTE = %3 AND %2CO_CPF_PACIENTE || '' = %1CO_CPF_PACIENTE))")
        .arg(h, o, zeros);
}

}  // namespace domain
