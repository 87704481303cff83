/*
 * Holds the rules and the writes behind the processing month and the manager data, all kept in the
 * control table S_CTR. The validators only check input, answering a typed result or the first
 * refused field. The writers open a db::Work, update the rows or insert one when the table is
 * empty, then commit. AvancarCompetencia and GravarDadosGestor report a db::DbError through the
 * result's falhar, while GravarCompetenciaInicial lets it propagate. ListaEstados feeds both the
 * window's list and the UF checks.
 */
#include "core/app/Manager.h"

#include "core/app/Control.h"
#include "core/app/Schema.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"

namespace app {

ResultadoCompetenciaInicial ValidarCompetenciaInicial(const QString &digitada)
{
    // Slashes are removed only to test for emptiness, so a bare mask such as "  /    " counts as
    // Vazia.
    QString semMascara = digitada;
    semMascara.remove(u'/');
    if (semMascara.trimmed().isEmpty())
        return {ResultadoCompetenciaInicial::Vazia, {}, QStringLiteral("Informe uma competência válida")};
    // The typed text gets a day prefix, so "04/2012" is read as "01/04/2012".
    const QDate primeiro = domain::LerData(QStringLiteral("01/") + digitada.trimmed());
    if (!primeiro.isValid())
        return {ResultadoCompetenciaInicial::Invalida, {}, {}};
    const QString m = primeiro.toString(QStringLiteral("yyyyMM"));
    // Comparing strings works because both sides are six fixed digits: "201203" sorts below
    // "201204" and is refused.
    if (m < QLatin1String("201204"))
        return {ResultadoCompetenciaInicial::Anterior, {}, QStringLiteral("Competência deve maior ou igua a 04/2012")};
    return {ResultadoCompetenciaInicial::Ok, m, {}};
}

void GravarCompetenciaInicial(db::Connection &c, const QString &competencia)
{
    db::Work work(c);
    // With no WHERE clause, every control row gets the month.
    db::Statement up(c, QStringLiteral("UPDATE S_CTR SET CTR_MVM =:vCTR_MVM"));
    up.bind(QStringLiteral("vCTR_MVM"), competencia).execute();
    // An empty table gets one row holding the month and the schema version padded to four digits;
    // a version of 7 would be stored as "0007".
    if (up.affectedRows() == 0)
        c.execute(QStringLiteral("INSERT INTO S_CTR (CTR_MVM, CTR_TAB) VALUES (:vCTR_MVM, :vCTR_TAB)"),
                  {{QStringLiteral("vCTR_MVM"), competencia},
                   {QStringLiteral("vCTR_TAB"), QStringLiteral("%1").arg(kVersaoEsquema, 4, 10, QLatin1Char('0'))}});
    work.commit();
}

ResultadoNovaCompetencia AvancarCompetencia(db::Connection &c, const QString &atual)
{
    ResultadoNovaCompetencia r;
    const QString nova = domain::SomarMesesCompetencia(atual.trimmed(), 1);
    // An empty result from the month arithmetic is taken as an unset or unreadable current month,
    // and nothing is written.
    if (nova.isEmpty()) {
        r.recusar(QStringLiteral("A competência atual não está definida (\"%1\"). Informe a competência inicial antes "
                                 "de mudar a competência.")
                      .arg(atual.trimmed()));
        return r;
    }
    try {
        db::Work work(c);
        const qint64 linhas = std::get<qint64>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM S_CTR")));
        // This insert sets only the month, unlike GravarCompetenciaInicial, which also sets
        // CTR_TAB.
        if (linhas == 0)
            c.execute(QStringLiteral("INSERT INTO S_CTR (CTR_MVM) VALUES (:vCTR_MVM)"),
                      {{QStringLiteral("vCTR_MVM"), nova}});
        else
            c.execute(QStringLiteral("UPDATE S_CTR SET CTR_MVM =:vCTR_MVM"), {{QStringLiteral("vCTR_MVM"), nova}});
        work.commit();
    } catch (const db::DbError &e) {
        r.falhar(QStringLiteral("Erro ao Mudar Competência\n") + e.text());
        return r;
    }
    // The new month is handed back only after the commit succeeded.
    r.competencia = nova;
    r.concluir(
        QStringLiteral("Competência atualizada com sucesso !!! \nAtualize o KIT do XUF para a nova competência"));
    return r;
}

const QStringList &ListaEstados()
{
    static const QStringList estados = {
        "AC,ACRE",        "AL,ALAGOAS",   "AM,AMAZONAS",          "AP,AMAPA",
        "BA,BAHIA",       "CE,CEARA",     "DF,DISTRITO FEDERAL",  "ES,ESPIRITO SANTO",
        "GO,GOIAS",       "MA,MARANHAO",  "MG,MINAS GERAIS",      "MS,MATO GROSSO DO SUL",
        "MT,MATO GROSSO", "PA,PARA",      "PB,PARAIBA",           "PE,PERNAMBUCO",
        "PI,PIAUI",       "PR,PARANA",    "RJ,RIO DE JANEIRO",    "RN,RIO GRANDE DO NORTE",
        "RO,RONDONIA",    "RR,RORAIMA",   "RS,RIO GRANDE DO SUL", "SC,SANTA CATARINA",
        "SE,SERGIPE",     "SP,SAO PAULO", "TO,TOCANTINS",
    };
    return estados;
}

namespace {

bool estadoConhecido(const QString &uf)
{
    // Compares the two-letter prefix of each "UF,NAME" entry, case-sensitively: "SP" matches
    // "SP,SAO PAULO", but "sp" does not.
    for (const QString &e : ListaEstados())
        if (e.left(2) == uf)
            return true;
    return false;
}

}  // namespace

DadosGestor LerDadosGestor(db::Connection &c)
{
    DadosGestor d;
    const Controle ctr = LerControle(c);
    // With no control row the defaults stand: empty fields, "AC" and "M".
    if (!ctr.exists)
        return d;
    d.nome = ctr.nome;
    d.sigla = ctr.sigla;
    d.cnpj = ctr.cgc;
    d.secretaria = ctr.nmss;
    d.ibge = ctr.ibge;
    // A blank or unknown UF falls back to "AC", the first state listed.
    d.uf = estadoConhecido(ctr.uf.trimmed()) ? ctr.uf.trimmed() : QStringLiteral("AC");
    // A row that never held manager data (only the month) keeps the window's default.
    d.tipo = ctr.tipo == QLatin1String("E") ? QStringLiteral("E") : QStringLiteral("M");
    return d;
}

std::optional<CampoRecusado> ValidarDadosGestor(const DadosGestor &d)
{
    // For example ("Sigla", 6) gives "Sigla deve ter no máximo 6 caracteres".
    auto tooLong = [](const QString &campo, const QString &rotulo, int n) {
        return CampoRecusado{campo, QStringLiteral("%1 deve ter no máximo %2 caracteres").arg(rotulo).arg(n)};
    };
    // The order of the checks decides which field is reported. Emptiness is tested on trimmed text
    // but length on the raw text, so a 7-character sigla such as "ABCDEF " is refused.
    if (d.nome.trimmed().isEmpty())
        return CampoRecusado{"Nome", QStringLiteral("Nome do orgão responsável pela informação é campo obrigatório")};
    if (d.nome.size() > 30)
        return tooLong("Nome", QStringLiteral("Nome do orgão responsável pela informação"), 30);
    if (d.sigla.trimmed().isEmpty())
        return CampoRecusado{"Sigla", QStringLiteral("Sigla é campo obrigatório")};
    if (d.sigla.size() > 6)
        return tooLong("Sigla", QStringLiteral("Sigla"), 6);
    if (d.cnpj.trimmed().isEmpty())
        return CampoRecusado{"CNPJ", QStringLiteral("CNPJ é campo obrigatório")};
    // Only digits are allowed, at most 14; shorter numbers pass.
    if (!domain::SomenteDigitos(d.cnpj) || d.cnpj.size() > 14)
        return CampoRecusado{"CNPJ", QStringLiteral("CNPJ deve ter somente dígitos, no máximo 14")};
    if (d.secretaria.trimmed().isEmpty())
        return CampoRecusado{"Secretaria", QStringLiteral("Nome da secretaria de destino é campo obrigatório")};
    if (d.secretaria.size() > 40)
        return tooLong("Secretaria", QStringLiteral("Nome da secretaria de destino"), 40);
    if (d.ibge.trimmed().isEmpty())
        return CampoRecusado{"IBGE", QStringLiteral("Código do IBGE é campo obrigatório")};
    if (d.ibge.size() != 6 || !domain::SomenteDigitos(d.ibge))
        return CampoRecusado{"IBGE", QStringLiteral("Código do IBGE deve ter 6 dígitos")};
    // The UF is not trimmed here, so " SP" is refused even though LerDadosGestor would accept it.
    if (!estadoConhecido(d.uf))
        return CampoRecusado{"UF", QStringLiteral("Estado inválido")};
    if (d.tipo != QLatin1String("M") && d.tipo != QLatin1String("E"))
        return CampoRecusado{"Tipo", QStringLiteral("Orgão deve ser M (Municipal) ou E (Estadual)")};
    return std::nullopt;
}

ResultadoGestor GravarDadosGestor(db::Connection &c, const DadosGestor &d)
{
    ResultadoGestor r;
    // A refusal writes nothing and passes the field name on to the caller.
    if (const auto recusa = ValidarDadosGestor(d)) {
        r.recusar(recusa->mensagem);
        r.campo = recusa->campo;
        return r;
    }
    try {
        db::Work work(c);
        // A placeholder row is inserted so that the UPDATE below has a row to change; its name is
        // overwritten right away.
        if (std::get<qint64>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM S_CTR"))) == 0)
            c.execute(QStringLiteral("Insert Into S_CTR (CTR_NOME) VALUES (:p1) "), {{QStringLiteral("p1"), "Quiral"}});
        // Every row is updated. Length checks ran before RemoverCaracteresEspeciais, and CNPJ and
        // IBGE are stored as typed.
        c.execute(
            QStringLiteral("Update S_CTR set CTR_NOME = :vCTR_NOME, CTR_SIGL = :vCTR_SIGL, CTR_CGC = :vCTR_CGC, "
                           "CTR_NMSS = :vCTR_NMSS, CTR_IBGE = :vCTR_IBGE, CTR_UF = :vCTR_UF, CTR_TIPO = :vCTR_TIPO"),
            {{QStringLiteral("vCTR_NOME"), domain::RemoverCaracteresEspeciais(d.nome)},
             {QStringLiteral("vCTR_SIGL"), domain::RemoverCaracteresEspeciais(d.sigla)},
             {QStringLiteral("vCTR_CGC"), d.cnpj},
             {QStringLiteral("vCTR_NMSS"), domain::RemoverCaracteresEspeciais(d.secretaria)},
             {QStringLiteral("vCTR_IBGE"), d.ibge},
             {QStringLiteral("vCTR_UF"), d.uf},
             {QStringLiteral("vCTR_TIPO"), d.tipo}});
        work.commit();
    } catch (const db::DbError &e) {
        r.falhar(e.text());
        return r;
    }
    r.concluir();
    return r;
}

}  // namespace app
