/*
 * Holds the entry window's rules for accepting a typed action, building the drug-use flag and
 * telling whether a record lies outside the checking window. DecidirInclusaoAcao is pure over the
 * stored actions and a maximum lookup; VerificarInclusaoAcao feeds it from the database.
 */
#include "core/capture/EntryRules.h"

#include "core/domain/CareRecordEntry.h"
#include "core/domain/ReferenceChecks.h"
#include "core/domain/ValueRules.h"

namespace capture {
namespace {

// Codes are trimmed and completed on the left with "0" to width n before comparison, so typed and
// stored forms are compared in one shape.
QString preenchido(const QString &texto, int n)
{
    return domain::CompletarAEsquerda(texto.trimmed(), n, QStringLiteral("0"));
}

// Empty or non-numeric text counts as 0.
qint64 quantidade(const QString &texto)
{
    bool ok = false;
    const qint64 q = texto.trimmed().toLongLong(&ok);
    return ok ? q : 0;
}

}  // namespace

// Later matches overwrite earlier ones, and the quantity rule after the loop overrides all.
// Example: one stored action with quantity 0 and a new quantity of 2 leave positivaVista false, so
// RegraQuantidadeZero is returned. A negative new quantity matches neither quantity branch.
InclusaoAcao DecidirInclusaoAcao(const QList<domain::AcaoGravada> &gravadas, const AcaoDigitada &nova,
                                 const std::function<int(const QString &procedimento)> &quantidadeMaxima)
{
    if (gravadas.isEmpty())
        return InclusaoPermitida;
    const QString procedimento = preenchido(nova.procedimento, 10);
    const QString cns = preenchido(nova.cnsProfissional, 15);
    const QString cbo = preenchido(nova.cbo, 6);
    const QString data = nova.dataRealizacao.trimmed();
    // The maximum depends on the typed procedure alone: asked once.
    int maximo = -1;
    InclusaoAcao resultado = InclusaoPermitida;
    bool positivaVista = false;
    for (const domain::AcaoGravada &a : gravadas) {
        const QString procedimentoGravado = preenchido(a.CO_ACAO, 10);
        if (a.DT_REALIZACAO.trimmed() == data && procedimentoGravado == procedimento
            && preenchido(a.CO_CNS_MEDICO, 15) == cns && preenchido(a.CO_CBO, 6) == cbo)
            resultado = AcaoDuplicada;
        if (quantidade(a.NO_QUANTIDADE) > 0)
            positivaVista = true;
        if (procedimentoGravado == procedimento) {
            if (maximo < 0)
                maximo = quantidadeMaxima(procedimento);
            if (maximo == 1)
                resultado = AcimaDoMaximo;
        }
    }
    const qint64 nova_ = quantidade(nova.quantidade);
    if ((nova_ > 0 && !positivaVista) || (nova_ == 0 && positivaVista))
        resultado = RegraQuantidadeZero;
    return resultado;
}

InclusaoAcao VerificarInclusaoAcao(db::Connection &c, const domain::ChaveAtendimento &chave, const AcaoDigitada &nova)
{
    QList<domain::AcaoGravada> gravadas;
    for (const domain::LinhaAcao &l : domain::CarregarAcoes(c, chave))
        gravadas << l.acao;
    // The maximum is taken for the record's work month, chave.competencia.
    return DecidirInclusaoAcao(gravadas, nova, [&](const QString &procedimento) {
        return domain::ObterQuantidadeMaximaProcedimento(c, procedimento, chave.competencia);
    });
}

// Example: alcohol and other drugs ticked gives "SAO".
QString MontarUsuarioDroga(bool alcool, bool crack, bool outras)
{
    if (!alcool && !crack && !outras)
        return QStringLiteral("N");
    QString s = QStringLiteral("S");
    if (alcool)
        s += u'A';
    if (crack)
        s += u'C';
    if (outras)
        s += u'O';
    return s;
}

// Plain string comparison works because both sides are "YYYYMM". If SomarMesesCompetencia gives an
// empty string, the record counts as inside the window.
bool ForaDaJanela(const QString &competencia, const QString &competenciaMovimento)
{
    const QString inicio = domain::SomarMesesCompetencia(competenciaMovimento.trimmed(), -3);
    return !inicio.isEmpty() && competencia.trimmed() < inicio;
}

}  // namespace capture
