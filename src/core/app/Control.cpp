/*
 * Reads the first row of S_CTR and derives the processing month, schema version and status panel
 * text from it. It also checks which table imports were done and seeds the psychosocial code
 * tables in S_CDN. Processing months are handled as six digits, YYYYMM. CompetenciaLegivel
 * validates them, FormatarCompetenciaAbreviada turns them into text, KitDesatualizado compares one
 * with the first six characters of the kit version, and SemearOrigemDestinoPsi compares one as a
 * number against 201305.
 */
#include "core/app/Control.h"

#include "core/db/Statement.h"

#include <QRegularExpression>

namespace app {

Controle LerControle(db::Connection &c)
{
    Controle out;
    db::Statement s(c, QStringLiteral("SELECT * FROM S_CTR"));
    s.execute();
    if (!s.next())
        return out;
    out.exists = true;
    out.mvm = s.text("CTR_MVM").trimmed();
    out.tab = s.text("CTR_TAB").trimmed();
    out.tipo = s.text("CTR_TIPO").trimmed();
    out.nome = s.text("CTR_NOME");
    out.sigla = s.text("CTR_SIGL");
    out.cgc = s.text("CTR_CGC");
    out.nmss = s.text("CTR_NMSS");
    out.uf = s.text("CTR_UF");
    // CTR_IBGE is read only when the column exists; otherwise ibge stays empty.
    if (s.column(QStringLiteral("CTR_IBGE")) >= 0)
        out.ibge = s.text("CTR_IBGE").trimmed();
    return out;
}

bool CompetenciaLegivel(const QString &mvm)
{
    // Surrounding blanks are trimmed first. Example: "202412" matches, while "202413" and "202400"
    // do not.
    static const QRegularExpression re(QStringLiteral("^\\d{4}(0[1-9]|1[0-2])$"));
    return re.match(mvm.trimmed()).hasMatch();
}

QString FormatarCompetenciaAbreviada(const QString &mvm)
{
    static const QString kMeses = QStringLiteral("..JANFEVMARABRMAIJUNJULAGOSETOUTNOVDEZ");
    const QString t = mvm.trimmed();
    // Only exactly six digits go on; "20140" or "2014-2" give "XXX/XXXX".
    bool digits = t.size() == 6;
    for (QChar ch : t)
        digits = digits && ch >= u'0' && ch <= u'9';
    if (!digits)
        return QStringLiteral("XXX/XXXX");
    // Example: "201402" gives m=2 and mid(5,3) = "FEV", so the result is "FEV/2014".
    const int m = t.mid(4, 2).toInt();
    // Positions 3m..3m+2 (1-based) of the table; out of range gives nothing.
    const QString abbrev = (m >= 1 && m <= 12) ? kMeses.mid(3 * m - 1, 3) : QString();
    return abbrev + u'/' + t.left(4);
}

QString ObterVersaoTabelas(db::Connection &c)
{
    // Ordering by CDN_IT makes the first item of table 55 the one returned.
    db::Statement s(c, QStringLiteral("SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB = '55' ORDER BY CDN_IT"));
    s.execute();
    if (!s.next())
        return QStringLiteral("***");
    return s.text(0).trimmed();
}

PainelStatus MontarPainelStatus(const Controle &ctr, const QString &versaoKit)
{
    PainelStatus p;
    p.competencia = ctr.mvm;
    p.ibge = ctr.ibge;
    p.anoMes = FormatarCompetenciaAbreviada(ctr.mvm);
    p.condicao = ctr.tipo;
    p.estado = ctr.tab;
    // Without the manager's name the caption ends at the program's.
    p.titulo = ctr.nome.trimmed().isEmpty() ? QStringLiteral("Quiral - Sistema Quiral")
                                            : QStringLiteral("Quiral - Sistema Quiral-") + ctr.nome;
    p.sigla = versaoKit;
    return p;
}

int LerVersaoBanco(db::Connection &c)
{
    db::Statement s(c, QStringLiteral("SELECT DISTINCT CTR_TAB \nFROM S_CTR\n"
                                      "WHERE CTR_TAB IS NOT NULL\nORDER BY CTR_TAB DESC"));
    s.execute();
    // The first row holds the greatest CTR_TAB in the column's own ordering. A value that is not a
    // number reads as 0.
    if (!s.next())
        return 0;
    return s.text(0).trimmed().toInt();
}

// Example: a sigla starting "201402" against the competencia "201403" gives true.
bool KitDesatualizado(const QString &sigla, const QString &competencia) { return sigla.left(6) != competencia; }

ImportacoesFeitas VerificarImportacoes(db::Connection &c, const QString &competencia)
{
    ImportacoesFeitas f;
    auto maxEquals = [&](const QString &sql) {
        db::Statement s(c, sql);
        s.execute();
        // A NULL maximum, as from an empty table, counts as not imported.
        return s.next() && !s.isNull(0) && s.text(0).trimmed() == competencia;
    };
    f.kit = maxEquals(QStringLiteral("SELECT MAX(PA_CMP) CMP FROM S_PA"));
    f.equipes = maxEquals(QStringLiteral("SELECT MAX(ESF_CMP) CMP FROM S_EQESF"));
    // The CEP import is judged only by the presence of this one fixed CO_CEP row.
    db::Statement cep(c, QStringLiteral("SELECT CO_CEP FROM S_CEP WHERE CO_CEP = '01001000'"));
    cep.execute();
    f.cep = cep.next();
    return f;
}

bool SemearOrigemDestinoPsi(db::Connection &c, const QString &competencia)
{
    bool ok = false;
    const int mvm = competencia.trimmed().toInt(&ok);
    // Empty, non-numeric and 201305-or-later months insert nothing. Example: "201304" proceeds,
    // "201305" returns false.
    if (competencia.trimmed().isEmpty() || !ok || mvm >= 201305)
        return false;
    db::Statement probe(c, QStringLiteral("select CDN_TB \nfrom   S_CDN\nWhere  CDN_TB = '62'"));
    probe.execute();
    // Any row of table 62 counts as already seeded; table 63 is not probed.
    if (probe.next())
        return false;
    // The probe is closed before the inserting work begins.
    probe.close();

    static const struct {
        const char *tb, *it, *dscr;
    } kRows[] = {
        {"62", "01", "DEMANDA ESPONTANEA"},
        {"62", "02", "ATENCAO BASICA"},
        {"62", "03", "SERVICO DE URGENCIA"},
        {"62", "04", "OUTRO CAPS"},
        {"62", "05", "HOSPITAL DIA"},
        {"62", "06", "HOSPITAL PSIQUIATRICO"},
        {"63", "00", "PERMANENCIA"},
        {"63", "01", "CONTINUIDADE DO ACOMP. EM OUTRO CAPS"},
        {"63", "02", "CONTINUIDADE DO ACOMP. NA ATENCAO BASICA"},
        {"63", "03", "ALTA"},
        {"63", "04", "OBITO"},
    };
    // All eleven rows go in one work unit, so a failed insert leaves none of them committed.
    db::Work work(c);
    db::Statement ins(
        c, QStringLiteral("INSERT INTO S_CDN (CDN_TB,CDN_IT,CDN_DSCR) VALUES( :CDN_TB ,:CDN_IT ,:CDN_DSCR )"));
    for (const auto &r : kRows) {
        ins.bind(
            {{QStringLiteral("CDN_TB"), r.tb}, {QStringLiteral("CDN_IT"), r.it}, {QStringLiteral("CDN_DSCR"), r.dscr}});
        ins.execute();
    }
    work.commit();
    return true;
}

}  // namespace app
