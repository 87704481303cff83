/*
 * Builds care records from column maps and inserts them: the header goes into S_QOX_AD, and each
 * action goes into S_QOX_AD_ACOES with the header's key columns copied in. GravadorAtendimentos
 * caches one prepared INSERT per table and column set, so many similar records reuse statements.
 * The writer never commits; GravarAtendimento and FalharEm commit themselves.
 */
#include "support/CareRecords.h"

#include "core/db/Statement.h"

namespace {

// Header columns copied into every action row when the header has them; a key column absent from
// the header stays absent from the action.
const char *const kChave[] = {"NU_ATENDIMENTO",  "DT_COMPETENCIA", "CO_QUEX_EXECUTANTE", "CO_CNS_PACIENTE",
                              "CO_CPF_PACIENTE", "DT_INICIO",      "TP_INSTRUMENTO"};

}  // namespace

NovoAtendimento AtendimentoChave(const QString &numero, const QString &competencia, const QString &estabelecimento,
                                 const QString &cns, const QString &inicio, const QString &instrumento)
{
    NovoAtendimento a;
    a.com(QStringLiteral("NU_ATENDIMENTO"), numero)
        .com(QStringLiteral("DT_COMPETENCIA"), competencia)
        .com(QStringLiteral("CO_QUEX_EXECUTANTE"), estabelecimento)
        .com(QStringLiteral("CO_CNS_PACIENTE"), cns)
        .com(QStringLiteral("DT_INICIO"), inicio)
        .com(QStringLiteral("DT_MOVIMENTO"), competencia)
        .com(QStringLiteral("TP_INSTRUMENTO"), instrumento);
    return a;
}

GravadorAtendimentos::GravadorAtendimentos(db::Connection &c) : m_c(c) {}

GravadorAtendimentos::~GravadorAtendimentos() = default;

void GravadorAtendimentos::inserir(const QString &tabela, const Colunas &colunas)
{
    const QStringList nomes = colunas.keys();  // sorted: one statement per column set
    // For example, table S_QOX_AD with columns A and B gives the key "S_QOX_AD:A,B" and the SQL
    // "INSERT INTO S_QOX_AD (A,B) VALUES (:A, :B)".
    const QString chave = tabela + u':' + nomes.join(u',');
    std::shared_ptr<db::Statement> &s = m_instrucoes[chave];
    if (!s)
        s = std::make_shared<db::Statement>(m_c, QStringLiteral("INSERT INTO %1 (%2) VALUES (:%3)")
                                                     .arg(tabela, nomes.join(u','), nomes.join(QStringLiteral(", :"))));
    int i = 0;
    // QMap iterates in key order, the same order as nomes, so position i binds the parameter named
    // nomes[i].
    for (auto it = colunas.cbegin(); it != colunas.cend(); ++it)
        s->bindAt(i++, it.value());
    s->execute();
}

void GravadorAtendimentos::gravar(const NovoAtendimento &a)
{
    inserir(QStringLiteral("S_QOX_AD"), a.cabecalho);
    // acao is a copy, so adding key columns leaves the caller's record untouched.
    for (Colunas acao : a.acoes) {
        for (const char *coluna : kChave) {
            const QString nome = QString::fromLatin1(coluna);
            if (a.cabecalho.contains(nome))
                acao.insert(nome, a.cabecalho.value(nome));
        }
        inserir(QStringLiteral("S_QOX_AD_ACOES"), acao);
    }
}

void GravarAtendimento(db::Connection &c, const NovoAtendimento &a)
{
    {
        GravadorAtendimentos g(c);
        g.gravar(a);
    }
    c.commit();
}

void FalharEm(db::Connection &c, const char *tabela, const char *evento)
{
    // The exception is created and committed before the trigger whose body raises it by name.
    c.execute(QStringLiteral("CREATE EXCEPTION E_TESTE_%1 'falha de teste'").arg(QLatin1String(evento)));
    c.commit();
    c.execute(QStringLiteral("CREATE TRIGGER T_TESTE_%2 FOR %1 BEFORE %2 AS BEGIN EXCEPTION E_TESTE_%2; END")
                  .arg(QLatin1String(tabela), QLatin1String(evento)));
    c.commit();
}
