/*
 * Fills the choice lists of the attendance mirror and attendance list windows, and maps window
 * items to filter values. Each list comes from one query: coluna for single-column lists with
 * blanks dropped, and itensCdn for code-description pairs from the S_CDN tables. ListasDoEspelho
 * limits establishments, competências and teams to the chosen instrument and leaves them empty
 * without one. ListasDaRelacao takes them across every instrument. Origins and destinations depend
 * only on the instrument, through origensEDestinos.
 */
#include "core/reports/AttendanceFilters.h"

#include "core/db/Statement.h"
#include "core/reports/AttendanceSql.h"
#include "core/reports/ErrorReport.h"

namespace reports {

namespace {

// Returns the first column of each row, trimmed, in the order the statement's ORDER BY gives.
QStringList coluna(db::Connection &c, const QString &sql, const QList<db::Param> &params)
{
    QStringList out;
    db::Statement s(c, sql);
    s.bind(params);
    s.execute();
    while (s.next()) {
        const QString v = s.text(0).trimmed();
        // A blank code names nothing the operator could choose.
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

// Items "code-description" of an S_CDN table, by code.
QStringList itensCdn(db::Connection &c, const QString &tabela, const QStringList &somente = {})
{
    QStringList out;
    QString sql = QStringLiteral("SELECT CDN_IT, CDN_DSCR FROM S_CDN WHERE CDN_TB = :COD");
    // Only the first two items of `somente` are bound. A missing second item binds an empty text,
    // which matches no code.
    if (!somente.isEmpty())
        sql += QStringLiteral(" AND CDN_IT IN (:IT1, :IT2)");
    sql += QStringLiteral(" ORDER BY CDN_IT");
    db::Statement s(c, sql);
    s.bind(QStringLiteral("COD"), tabela);
    if (!somente.isEmpty())
        s.bind({{QStringLiteral("IT1"), somente.value(0)}, {QStringLiteral("IT2"), somente.value(1)}});
    s.execute();
    while (s.next())
        out << s.text(0).trimmed() + u'-' + s.text(1).trimmed();
    return out;
}

void origensEDestinos(db::Connection &c, const QString &instrumento, ListasFiltro &l)
{
    // Without an instrument, origins and destinations stay empty instead of mixing both
    // instruments' tables.
    if (instrumento.isEmpty())
        return;
    // PSI reads tables 62 and 63; any other non-empty instrument reads 28 and 29.
    const bool psi = instrumento == QLatin1String(kInstrumentoPsi);
    l.origens = itensCdn(c, psi ? QStringLiteral("62") : QStringLiteral("28"));
    l.destinos = itensCdn(c, psi ? QStringLiteral("63") : QStringLiteral("29"));
}

// The team codes of the processing month's actions (of one instrument, or of
// every one when `instrumento` is empty), by the era's team column.
QStringList equipesDoMovimento(db::Connection &c, const QString &movimento, const QString &instrumento)
{
    QList<db::Param> p{{QStringLiteral("MVM"), movimento}};
    // ColunaEquipe picks the team column from the processing month, so the same query serves
    // CO_EQUIPE and CO_INE periods.
    QString sql = QStringLiteral("SELECT DISTINCT A.") + ColunaEquipe(movimento)
                  + QStringLiteral(" FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A ON ") + JuncaoAcoes()
                  + QStringLiteral(" WHERE H.DT_MOVIMENTO = :MVM");
    if (!instrumento.isEmpty()) {
        sql += QStringLiteral(" AND H.TP_INSTRUMENTO = :INSTR");
        p << db::Param(QStringLiteral("INSTR"), instrumento);
    }
    // ORDER BY 1 sorts by the single selected column, giving the ascending team list.
    return coluna(c, sql + QStringLiteral(" ORDER BY 1"), p);
}

}  // namespace

ListasFiltro ListasDoEspelho(db::Connection &c, const QString &instrumento, const QString &movimento)
{
    ListasFiltro l;
    const QList<db::Param> p{{QStringLiteral("MVM"), movimento}, {QStringLiteral("INSTR"), instrumento}};
    // With no instrument, the establishment, competência and team lists stay empty.
    if (!instrumento.isEmpty()) {
        l.estabelecimentos =
            coluna(c,
                   QStringLiteral("SELECT DISTINCT CO_QUEX_EXECUTANTE FROM S_QOX_AD WHERE DT_MOVIMENTO = "
                                  ":MVM AND TP_INSTRUMENTO = :INSTR ORDER BY 1"),
                   p);
        l.competencias = coluna(c,
                                QStringLiteral("SELECT DISTINCT DT_COMPETENCIA FROM S_QOX_AD WHERE DT_MOVIMENTO = "
                                               ":MVM AND TP_INSTRUMENTO = :INSTR ORDER BY 1 DESC"),
                                p);
        l.equipes = equipesDoMovimento(c, movimento, instrumento);
    }
    // Team types are offered with or without an instrument, limited to codes 22 and 23 of table
    // 59.
    l.tiposEquipe = itensCdn(c, QStringLiteral("59"), {QStringLiteral("22"), QStringLiteral("23")});
    origensEDestinos(c, instrumento, l);
    return l;
}

ListasFiltro ListasDaRelacao(db::Connection &c, const QString &instrumento, const QString &movimento)
{
    ListasFiltro l;
    // The processing month's establishments and competências, as the error
    // report offers them.
    l.estabelecimentos = EstabelecimentosDoMovimento(c, movimento);
    l.competencias = CompetenciasDoMovimento(c, movimento);
    // An empty instrument adds no instrument condition, so teams of every instrument are listed.
    l.equipes = equipesDoMovimento(c, movimento, QString());
    l.tiposEquipe = itensCdn(c, QStringLiteral("59"));
    origensEDestinos(c, instrumento, l);
    return l;
}

// The trim comes first so that leading blanks do not take the place of the code's two characters.
QString CodigoDoItem(const QString &item) { return item.trimmed().left(2).trimmed(); }

// The item is compared exactly, without trimming. Any other text, "Selecione ..." included, gives
// an empty instrument.
QString InstrumentoDoItem(const QString &item)
{
    if (item == kItemAd)
        return QString::fromLatin1(kInstrumentoAd);
    if (item == kItemPsi)
        return QString::fromLatin1(kInstrumentoPsi);
    return {};
}

}  // namespace reports
