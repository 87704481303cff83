/*
 * Builds the SQL fragments, bound filter values and text helpers the attendance reports share, and
 * Descricoes, a per-report cache of description and team lookups. A filter goes through
 * AcrescentarFiltro, which adds a condition and its parameter only for a given value.
 * ValorDoFiltro binds a value too wide for its column as NULL, so the filter matches nothing.
 * Every Descricoes text lookup goes through lembrar, so a key runs its query once per Descricoes
 * object, and an empty answer is kept too. equipe keeps its own three levels of cache.
 */
#include "core/reports/AttendanceSql.h"

#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"

#include <QStringBuilder>
#include <algorithm>

namespace reports {

QString ColunaEquipe(const QString &movimento)
{
    // Per EquipePorArea, "201507" gives "CO_EQUIPE", while "201508" and any later month give
    // "CO_INE".
    return EquipePorArea(movimento) ? QStringLiteral("CO_EQUIPE") : QStringLiteral("CO_INE");
}

QString JuncaoAcoes(const QString &h, const QString &a)
{
    // %1 is the header alias and %2 the actions alias, so the defaults give "A.NU_ATENDIMENTO =
    // H.NU_ATENDIMENTO AND ...". The trailing AND joins the patient condition that JuncaoPaciente
    // builds for the same aliases.
    return QStringLiteral("%2.NU_ATENDIMENTO = %1.NU_ATENDIMENTO AND %2.DT_COMPETENCIA = %1.DT_COMPETENCIA"
                          " AND %2.CO_QUEX_EXECUTANTE = %1.CO_QUEX_EXECUTANTE AND %2.DT_INICIO = %1.DT_INICIO"
                          " AND %2.TP_INSTRUMENTO = %1.TP_INSTRUMENTO AND ")
               .arg(h, a)
           + domain::JuncaoPaciente(h, a);
}

db::Value ValorDoFiltro(const QString &valor, int largura)
{
    // Example: an eight-character establishment code against width 7 is bound as a null value. "=
    // :QUEX" is then never true, and the report comes out empty instead of the statement failing.
    if (valor.size() > largura)
        return db::Value();
    return db::Value(valor);
}

void AcrescentarFiltro(QString &onde, QList<db::Param> &params, const QString &valor, const QString &condicao,
                       const QString &nome, int largura)
{
    // An empty value adds neither the condition nor its parameter, so the placeholders in `onde`
    // always match the bound list.
    if (valor.isEmpty())
        return;
    onde += QStringLiteral(" AND ") + condicao;
    params << db::Param(nome, ValorDoFiltro(valor, largura));
}

void FiltrosDoRegistro(const FiltroAtendimentos &f, QString &onde, QList<db::Param> &p)
{
    // Each width is the width of the column the value is compared with, and a filter left empty is
    // skipped.
    AcrescentarFiltro(onde, p, f.quex, QStringLiteral("H.CO_QUEX_EXECUTANTE = :QUEX"), QStringLiteral("QUEX"), 7);
    AcrescentarFiltro(onde, p, f.competencia, QStringLiteral("H.DT_COMPETENCIA = :CMP"), QStringLiteral("CMP"), 6);
    AcrescentarFiltro(onde, p, f.origem, QStringLiteral("H.CO_ORIGEM_PACIENTE = :ORIGEM"), QStringLiteral("ORIGEM"), 2);
    AcrescentarFiltro(onde, p, f.destino, QStringLiteral("H.CO_DESTINO_PACIENTE = :DESTINO"), QStringLiteral("DESTINO"),
                      2);
}

QString FalhaAoGravar(const QString &arquivo, const QString &erro)
{
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, erro);
}

QString DiaMesAnoGravado(const QString &s)
{
    // A date made only of blanks, or of no characters, gives an empty result rather than slashes
    // around blanks.
    if (std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' '; }))
        return {};
    // Short input takes the QString path, because mid and left clip positions that do not exist,
    // while sliced on a view needs every position to exist. Example: "2024031" gives "1/03/2024".
    if (s.size() < 8)
        return s.mid(6, 2) + u'/' + s.mid(4, 2) + u'/' + s.left(4);
    const QStringView v(s);
    // Example: "20240315" gives "15/03/2024". Characters after the eighth are ignored, and the %
    // operator builds the result in one allocation.
    return v.sliced(6, 2) % u'/' % v.sliced(4, 2) % u'/' % v.first(4);
}

QString EquipeAreaSequencia(const QString &coEquipe)
{
    if (coEquipe.trimmed().isEmpty())
        return {};
    // Padding to 12 makes both slices exist for short codes. Example: "00000012ABCD" gives
    // "ABCD00000012", the last four characters first and then the first eight, with padding
    // trimmed off.
    const QString e = coEquipe.leftJustified(12, u' ');
    return (e.mid(8, 4) + e.left(8)).trimmed();
}

namespace {

// A description kept for its key: the lookup runs the first time only.
template <typename Busca> QString lembrar(QHash<QString, QString> &memoria, const QString &chave, Busca &&buscar)
{
    // A stored value is returned even when it is empty, so a code with no description is never
    // looked up twice.
    auto it = memoria.constFind(chave);
    if (it != memoria.constEnd())
        return it.value();
    // buscar runs before the insert. A lookup that uses the same table, such as cdn inside
    // equipeDoEspelho, has already stored its own key by then.
    return memoria.insert(chave, buscar()).value();
}

}  // namespace

QString Descricoes::municipio(const QString &codigo)
{
    return lembrar(m_municipios, codigo, [&] { return domain::ObterNomeMunicipio(m_c, codigo); });
}

QString Descricoes::procedimento(const QString &codigo)
{
    return lembrar(m_procedimentos, codigo, [&] { return domain::ObterDescricaoProcedimento(m_c, codigo); });
}

QString Descricoes::cbo(const QString &codigo)
{
    return lembrar(m_cbos, codigo, [&] { return domain::ObterDescricaoCbo(m_c, codigo); });
}

QString Descricoes::cid(const QString &codigo)
{
    // A blank CID is cached as empty without a query.
    return lembrar(m_cids, codigo,
                   [&] { return codigo.trimmed().isEmpty() ? QString() : domain::ObterDescricaoCid(m_c, codigo); });
}

QString Descricoes::nacionalidade(const QString &codigo)
{
    return lembrar(m_nacionalidades, codigo, [&] { return domain::ObterDescricaoCdn31(m_c, codigo); });
}

QString Descricoes::primeiroTexto(const QString &sql, const QList<db::Param> &params)
{
    db::Comando s(m_c, sql);
    s->bind(params);
    s->execute();
    // Takes only the first row's first column, trimmed; when there is no row the result is empty.
    return s->next() ? s->text(0).trimmed() : QString();
}

QString Descricoes::procedimentoNaCompetencia(const QString &competencia, const QString &codigo)
{
    const QString t = codigo.trimmed();
    // The "PC|", "T|" and "E|" prefixes keep the kinds apart in the one shared m_textos table. The
    // key holds the code untrimmed.
    return lembrar(m_textos, QStringLiteral("PC|") + competencia + u'|' + codigo, [&] {
        if (t.isEmpty())
            return QString();
        // The last character of the trimmed code is the check digit and the rest is the
        // identifier: "1234567890" binds ID "123456789" and DV "0".
        return primeiroTexto(
            QStringLiteral("SELECT FIRST 1 PA_DC FROM S_PA WHERE PA_CMP = :CMP AND PA_ID = :ID AND PA_DV = :DV"),
            {{QStringLiteral("CMP"), ValorDoFiltro(competencia.trimmed(), 6)},
             {QStringLiteral("ID"), ValorDoFiltro(t.left(t.size() - 1), 9)},
             {QStringLiteral("DV"), t.right(1)}});
    });
}

QString Descricoes::cdn(const QString &tabela, const QString &codigo)
{
    const QString t = codigo.trimmed();
    return lembrar(m_textos, QStringLiteral("T|") + tabela + u'|' + codigo, [&] {
        if (t.isEmpty())
            return QString();
        return primeiroTexto(QStringLiteral("SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB = :TB AND CDN_IT = :IT"),
                             {{QStringLiteral("TB"), tabela}, {QStringLiteral("IT"), ValorDoFiltro(t, 8)}});
    });
}

domain::EquipeEncontrada Descricoes::equipe(const domain::ConsultaEquipe &q)
{
    // Built in one allocation each: a report looks a team up for every row.
    const QString k = q.estabelecimento % u'|' % q.area % u'|' % q.sequencia % u'|' % q.ine % u'|' % q.competencia
                      % u'|' % q.competenciaRegistro;
    // The date comes last in the key. The candidate list is shared by every date, while the chosen
    // team is kept for each date.
    const QString kData = k % u'|' % q.dataRealizacao;
    // A hit on the dated key skips both the filtering of candidates and the choice.
    auto achada = m_equipesNaData.constFind(kData);
    if (achada != m_equipesNaData.constEnd())
        return achada.value();
    auto it = m_equipes.constFind(k);
    if (it == m_equipes.constEnd()) {
        // Every team of the establishment and competência read once, then
        // picked by code here.
        const QString kEstabelecimento = q.estabelecimento + u'|' + q.competencia + u'|' + q.competenciaRegistro;
        // The establishment's team list is read once for each establishment and pair of months,
        // then filtered again for each distinct code.
        auto todas = m_equipesDoEstabelecimento.constFind(kEstabelecimento);
        if (todas == m_equipesDoEstabelecimento.constEnd())
            todas = m_equipesDoEstabelecimento.insert(kEstabelecimento, domain::ListarEquipesDoEstabelecimento(m_c, q));
        it = m_equipes.insert(k, domain::FiltrarEquipesCandidatas(todas.value(), q));
    }
    // EscolherEquipe runs once for each code and date, and its answer is kept for both.
    return m_equipesNaData.insert(kData, domain::EscolherEquipe(it.value(), q.dataRealizacao)).value();
}

QString Descricoes::equipeDoEspelho(const QString &quex, const QString &competencia, const QString &coEquipe,
                                    const QString &ine)
{
    const bool porArea = EquipePorArea(competencia);
    // Before 201508 the code is CO_EQUIPE, and from then on the INE. The 'A' or 'I' in the key
    // keeps the same text of the two kinds apart.
    const QString codigo = (porArea ? coEquipe : ine).trimmed();
    return lembrar(
        m_textos, QStringLiteral("E|") + quex + u'|' + competencia + u'|' + (porArea ? u'A' : u'I') + codigo, [&] {
            if (codigo.isEmpty())
                return QString();
            // By area, the stored sequence and area joined are compared with a code 12 wide; by
            // INE, CO_INE is compared with one 10 wide. ORDER BY makes the first row the same on
            // every run.
            db::Comando s(
                m_c, QStringLiteral("SELECT FIRST 1 ESF_NOME, ESF_TIPO FROM S_EQESF WHERE "
                                    "ESF_CMP = :CMP AND ESF_QUEX = :QUEX AND ")
                         + (porArea ? QStringLiteral("ESF_SEQ || ESF_AREA = :COD") : QStringLiteral("CO_INE = :COD"))
                         + QStringLiteral(" ORDER BY ESF_NOME, ESF_TIPO"));
            s->bind({{QStringLiteral("CMP"), ValorDoFiltro(competencia.trimmed(), 6)},
                     {QStringLiteral("QUEX"), ValorDoFiltro(quex.trimmed(), 7)},
                     {QStringLiteral("COD"), ValorDoFiltro(codigo, porArea ? 12 : 10)}});
            s->execute();
            if (!s->next())
                return QString();
            const QString tipo = s->text(1).trimmed();
            const QString nome = s->text(0).trimmed();
            // Example: name "ALFA" of type "01" gives "ALFA - 01 - " followed by the description
            // cdn finds for that type in table "59", or nothing when there is none.
            return nome + QStringLiteral(" - ") + tipo + QStringLiteral(" - ") + cdn(QStringLiteral("59"), tipo);
        });
}

}  // namespace reports
