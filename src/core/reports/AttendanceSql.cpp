#include "core/reports/AttendanceSql.h"

#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"

#include <algorithm>

namespace reports {

QString ColunaEquipe(const QString &movimento)
{
    return EquipePorArea(movimento) ? QStringLiteral("CO_EQUIPE") : QStringLiteral("CO_INE");
}

QString JuncaoAcoes(const QString &h, const QString &a)
{
    return QStringLiteral("%2.NU_ATENDIMENTO = %1.NU_ATENDIMENTO AND %2.DT_COMPETENCIA = %1.DT_COMPETENCIA"
                          " AND %2.CO_QUEX_EXECUTANTE = %1.CO_QUEX_EXECUTANTE AND %2.DT_INICIO = %1.DT_INICIO"
                          " AND %2.TP_INSTRUMENTO = %1.TP_INSTRUMENTO AND ")
               .arg(h, a)
           + domain::JuncaoPaciente(h, a);
}

db::Value ValorDoFiltro(const QString &valor, int largura)
{
    if (valor.size() > largura)
        return db::Value();
    return db::Value(valor);
}

QString DiaMesAnoGravado(const QString &s)
{
    if (std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' '; }))
        return {};
    return s.mid(6, 2) + u'/' + s.mid(4, 2) + u'/' + s.left(4);
}

QString EquipeAreaSequencia(const QString &coEquipe)
{
    if (coEquipe.trimmed().isEmpty())
        return {};
    const QString e = coEquipe.leftJustified(12, u' ');
    return (e.mid(8, 4) + e.left(8)).trimmed();
}

QString Descricoes::municipio(const QString &codigo)
{
    auto it = m_municipios.constFind(codigo);
    if (it != m_municipios.constEnd())
        return it.value();
    return m_municipios.insert(codigo, domain::ObterNomeMunicipio(m_c, codigo)).value();
}

QString Descricoes::procedimento(const QString &codigo)
{
    auto it = m_procedimentos.constFind(codigo);
    if (it != m_procedimentos.constEnd())
        return it.value();
    return m_procedimentos.insert(codigo, domain::ObterDescricaoProcedimento(m_c, codigo)).value();
}

QString Descricoes::procedimentoNaCompetencia(const QString &competencia, const QString &codigo)
{
    const QString k = QStringLiteral("PC|") + competencia + u'|' + codigo;
    auto it = m_textos.constFind(k);
    if (it != m_textos.constEnd())
        return it.value();
    QString d;
    const QString t = codigo.trimmed();
    if (!t.isEmpty()) {
        db::Comando s(m_c, QStringLiteral("SELECT FIRST 1 PA_DC FROM S_PA WHERE PA_CMP = :CMP AND PA_ID = :ID "
                                          "AND PA_DV = :DV"));
        s->bind({{QStringLiteral("CMP"), ValorDoFiltro(competencia.trimmed(), 6)},
                 {QStringLiteral("ID"), ValorDoFiltro(t.left(t.size() - 1), 9)},
                 {QStringLiteral("DV"), t.right(1)}});
        s->execute();
        if (s->next())
            d = s->text(0).trimmed();
    }
    return m_textos.insert(k, d).value();
}

QString Descricoes::cbo(const QString &codigo)
{
    auto it = m_cbos.constFind(codigo);
    if (it != m_cbos.constEnd())
        return it.value();
    return m_cbos.insert(codigo, domain::ObterDescricaoCbo(m_c, codigo)).value();
}

QString Descricoes::cid(const QString &codigo)
{
    auto it = m_cids.constFind(codigo);
    if (it != m_cids.constEnd())
        return it.value();
    return m_cids.insert(codigo, codigo.trimmed().isEmpty() ? QString() : domain::ObterDescricaoCid(m_c, codigo))
        .value();
}

QString Descricoes::cdn(const QString &tabela, const QString &codigo)
{
    const QString k = QStringLiteral("T|") + tabela + u'|' + codigo;
    auto it = m_textos.constFind(k);
    if (it != m_textos.constEnd())
        return it.value();
    QString d;
    const QString t = codigo.trimmed();
    if (!t.isEmpty()) {
        db::Comando s(m_c, QStringLiteral("SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB = :TB AND CDN_IT = :IT"));
        s->bind({{QStringLiteral("TB"), tabela}, {QStringLiteral("IT"), ValorDoFiltro(t, 8)}});
        s->execute();
        if (s->next())
            d = s->text(0).trimmed();
    }
    return m_textos.insert(k, d).value();
}

QString Descricoes::nacionalidade(const QString &codigo)
{
    auto it = m_nacionalidades.constFind(codigo);
    if (it != m_nacionalidades.constEnd())
        return it.value();
    return m_nacionalidades.insert(codigo, domain::ObterDescricaoCdn31(m_c, codigo)).value();
}

domain::EquipeEncontrada Descricoes::equipe(const domain::ConsultaEquipe &q)
{
    const QString k =
        QStringList{q.estabelecimento, q.area, q.sequencia, q.ine, q.competencia, q.competenciaRegistro}.join(u'|');
    auto it = m_equipes.constFind(k);
    if (it == m_equipes.constEnd())
        it = m_equipes.insert(k, domain::ListarEquipesCandidatas(m_c, q));
    return domain::EscolherEquipe(it.value(), q.dataRealizacao);
}

QString Descricoes::equipeDoEspelho(const QString &quex, const QString &competencia, const QString &coEquipe,
                                    const QString &ine)
{
    const bool porArea = EquipePorArea(competencia);
    const QString codigo = (porArea ? coEquipe : ine).trimmed();
    const QString k = QStringLiteral("E|") + quex + u'|' + competencia + u'|' + (porArea ? u'A' : u'I') + codigo;
    auto it = m_textos.constFind(k);
    if (it != m_textos.constEnd())
        return it.value();
    QString d;
    if (!codigo.isEmpty()) {
        const QString condicao =
            porArea ? QStringLiteral("ESF_SEQ || ESF_AREA = :COD") : QStringLiteral("CO_INE = :COD");
        db::Comando s(m_c, QStringLiteral("SELECT FIRST 1 ESF_NOME, ESF_TIPO FROM S_EQESF WHERE ESF_CMP = :CMP AND "
                                          "ESF_QUEX = :QUEX AND ")
                               + condicao + QStringLiteral(" ORDER BY ESF_NOME, ESF_TIPO"));
        s->bind({{QStringLiteral("CMP"), ValorDoFiltro(competencia.trimmed(), 6)},
                 {QStringLiteral("QUEX"), ValorDoFiltro(quex.trimmed(), 7)},
                 {QStringLiteral("COD"), ValorDoFiltro(codigo, porArea ? 12 : 10)}});
        s->execute();
        if (s->next()) {
            const QString tipo = s->text(1).trimmed();
            d = s->text(0).trimmed() + QStringLiteral(" - ") + tipo + QStringLiteral(" - ")
                + cdn(QStringLiteral("59"), tipo);
        }
    }
    return m_textos.insert(k, d).value();
}

}  // namespace reports
