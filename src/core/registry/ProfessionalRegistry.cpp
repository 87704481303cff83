/*
 * Reads, checks and writes the CADMED register of professionals, keyed by CNS. The lookup trims
 * the CNS before binding it. The insert, update and delete each go through executar, which opens a
 * unit of work, binds every value, runs one statement and commits. A database error becomes a
 * failed result that carries its classification. Every CPF, read or written, passes through
 * cpfGravado, so a CPF with nothing but blanks is always eleven blanks.
 */
#include "core/registry/ProfessionalRegistry.h"

#include "core/consistency/Validators.h"
#include "core/db/Statement.h"

namespace registry {
namespace {

// Eleven blanks, the full width of a CPF, stand for a professional without one.
const QString kCpfEmBranco(11, u' ');

// A CPF with no digits (the empty mask) is stored as eleven blanks.
QString cpfGravado(const QString &cpf) { return cpf.trimmed().isEmpty() ? kCpfEmBranco : cpf; }

// Runs one statement and commits it; every statement of the register answers
// its failure with the same words.
base::Resultado executar(db::Connection &c, const QString &sql, const QList<db::Param> &params, const char *verbo)
{
    // Commit comes only after execute returns, so a statement that throws jumps to the catch with
    // nothing committed, and the Work is left uncommitted.
    try {
        db::Work work(c);
        db::Statement s(c, sql);
        s.bind(params).execute();
        work.commit();
        // Example: verbo "alterado" gives "Registro alterado com sucesso !!!".
        return base::Resultado::Concluido(QStringLiteral("Registro ") + QString::fromUtf8(verbo)
                                          + QStringLiteral(" com sucesso !!!"));
    } catch (const db::DbError &e) {
        // The same prefix is used for insert, update and delete. ClassificarErroBanco's class
        // travels with the text so the caller can tell error kinds apart.
        return base::Resultado::Falhou(QStringLiteral("Erro ao incluir CNS  ") + u'\r' + e.text(),
                                       db::ClassificarErroBanco(e));
    }
}

}  // namespace

std::optional<Profissional> LocalizarProfissional(db::Connection &c, const QString &cns)
{
    db::Statement s(c, QStringLiteral("SELECT CADMED_CNS, CADMED_NOME, CADMED_CPF FROM CADMED "
                                      "WHERE CADMED_CNS = :vCADMED_CNS ROWS 1"));
    s.bind(QStringLiteral("vCADMED_CNS"), cns.trimmed()).execute();
    if (!s.next())
        return std::nullopt;
    // A stored CPF that is empty or all blanks comes back as kCpfEmBranco. A non-blank CPF is
    // returned untrimmed.
    return Profissional{s.text(0).trimmed(), s.text(1), cpfGravado(s.text(2))};
}

bool CnsProfissionalValido(const QString &cns)
{
    // The validator's zero means the CNS passes the rule; any other return is a rejection.
    return consistency::ClsAutorizacao().ValidarCnsProfissional(cns.trimmed()) == 0;
}

// Keeps only digit characters. Example: "123-456-789-01" gives "12345678901", and a mask with no
// digits gives eleven blanks.
QString CpfDoCampo(const QString &mascarado)
{
    QString digitos;
    for (QChar ch : mascarado)
        if (ch.isDigit())
            digitos += ch;
    return digitos.isEmpty() ? kCpfEmBranco : digitos;
}

base::Resultado IncluirProfissional(db::Connection &c, const Profissional &p)
{
    return executar(c,
                    QStringLiteral("INSERT INTO CADMED (CADMED_CNS, CADMED_NOME, CADMED_CPF) "
                                   "VALUES (:vCNS, :vNOME, :vCPF)"),
                    {{QStringLiteral("vCNS"), p.cns.trimmed()},
                     {QStringLiteral("vNOME"), p.nome},
                     {QStringLiteral("vCPF"), cpfGravado(p.cpf)}},
                    "incluído");
}

// Matches by trimmed CNS, so the CNS itself is never changed. The number of rows touched is not
// checked before reporting success.
base::Resultado AlterarProfissional(db::Connection &c, const Profissional &p)
{
    return executar(c,
                    QStringLiteral("UPDATE CADMED SET CADMED_NOME = :vNOME, CADMED_CPF = :vCPF "
                                   "WHERE CADMED_CNS = :vCNS"),
                    {{QStringLiteral("vCNS"), p.cns.trimmed()},
                     {QStringLiteral("vNOME"), p.nome},
                     {QStringLiteral("vCPF"), cpfGravado(p.cpf)}},
                    "alterado");
}

// As with the update, the row count is not checked, so a CNS with no row still reports "excluído".
base::Resultado ExcluirProfissional(db::Connection &c, const QString &cns)
{
    return executar(c, QStringLiteral("DELETE FROM CADMED WHERE CADMED_CNS = :vCNS"),
                    {{QStringLiteral("vCNS"), cns.trimmed()}}, "excluído");
}

}  // namespace registry
