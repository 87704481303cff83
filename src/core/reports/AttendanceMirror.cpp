/*
 * Builds the attendance mirror: one record band per attendance that the filters match, each
 * followed by the actions recorded under it, laid out as an A4 portrait report. sqlEspelho
 * left-joins the records to their actions, and orders the result so that every row of one record
 * arrives together. FonteEspelhoImpl reads that statement forward once and turns each new record
 * key into a level-0 line filled by registro(). It turns each action row into a level-1 line
 * filled by acao(), looking the descriptions up through Descricoes. RelatorioEspelho places the
 * values of those lines by their ValorRegistro and ValorAcao positions, in the detail and
 * sub-detail bands.
 */
#include "core/reports/AttendanceMirror.h"

#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"
#include "core/reports/AttendanceSql.h"

#include <QDate>
#include <iterator>

namespace reports {

namespace {

// The record's columns as the statement reads them (after the two db keys).
enum ColR {
    // The order here must match kRegistro entry by entry, because r() reads column 2 + this value.
    rProntuario,
    rCns,
    rCpf,
    rNome,
    rSexo,
    rNascimento,
    rNacionalidade,
    rRacaCor,
    rEtnia,
    rMae,
    rResponsavel,
    rMunicipio,
    rCep,
    rLogradouro,
    rComplemento,
    rTelCel,
    rTelRes,
    rSituacaoRua,
    rInicio,
    rCompetencia,
    rOrigem,
    rQuex,
    rAutorizacao,
    rDroga,
    rCid,
    rCid1,
    rCid2,
    rCid3,
    rCausas,
    rCobertura,
    rQuexEsf,
    rDestino,
    rFim,
    rInstrumento,
    rTotal
};
// Record column names in ColR order; sqlEspelho prefixes each with "H.". The static_assert below
// catches a count mismatch but not a swapped order.
const char *const kRegistro[] = {
    "NO_PRONTUARIO",
    "CO_CNS_PACIENTE",
    "CO_CPF_PACIENTE",
    "NM_PACIENTE",
    "SG_SEXO",
    "DT_NASC",
    "CO_NACIONALIDADE",
    "CO_RACA_COR",
    "CO_ETNIA",
    "NM_MAE",
    "NM_RESPONSAVEL",
    "CO_MUNICIPIO",
    "CO_CEP",
    "DS_LOGRADOURO",
    "DS_COMPLEMENTO",
    "NO_TEL_CEL",
    "NO_TEL_RES",
    "FL_SITUACAO_RUA",
    "DT_INICIO",
    "DT_COMPETENCIA",
    "CO_ORIGEM_PACIENTE",
    "CO_QUEX_EXECUTANTE",
    "NO_AUTORIZACAO",
    "FL_USUARIO_DROGA",
    "CO_CID_PRINCIPAL",
    "CO_CID_SECUNDARIO1",
    "CO_CID_SECUNDARIO2",
    "CO_CID_SECUNDARIO3",
    "CO_CID_CAUSAS",
    "FL_COB_EST_SAUDE_FAMILIA",
    "CO_QUEX_ESF",
    "CO_DESTINO_PACIENTE",
    "DT_FIM",
    "TP_INSTRUMENTO",
};
static_assert(std::size(kRegistro) == rTotal);

// Action columns follow the record columns in the SELECT, so a() reads them at offset 2 + rTotal +
// this value.
enum ColA {
    aAcao,
    aQuantidade,
    aRealizacao,
    aCid,
    aCbo,
    aServico,
    aClassificacao,
    aCnsMedico,
    aEquipe,
    aIne,
    aLocal,
    aTotal
};
const char *const kAcao[] = {"CO_ACAO",   "NO_QUANTIDADE", "DT_REALIZACAO",      "CO_CID_PRINCIPAL",
                             "CO_CBO",    "CO_SERVICO",    "CO_CLASSIFICACAO",   "CO_CNS_MEDICO",
                             "CO_EQUIPE", "CO_INE",        "FL_LOCAL_REALIZACAO"};
static_assert(std::size(kAcao) == aTotal);

// Builds the mirror's SELECT and appends each bound value to `p`, which the caller binds as a
// whole.
QString sqlEspelho(const FiltroAtendimentos &f, QList<db::Param> &p)
{
    // Column 0 identifies the record, so a change of key starts a new band. Column 1 is null when
    // the LEFT JOIN found no action for the record.
    QStringList cols{QStringLiteral("H.RDB$DB_KEY"), QStringLiteral("A.RDB$DB_KEY")};
    for (const char *c : kRegistro)
        cols << QStringLiteral("H.") + QString::fromLatin1(c);
    for (const char *c : kAcao)
        cols << QStringLiteral("A.") + QString::fromLatin1(c);
    QString w = QStringLiteral(" WHERE H.DT_MOVIMENTO = :MVM AND H.TP_INSTRUMENTO = :INSTR");
    p << db::Param(QStringLiteral("MVM"), ValorDoFiltro(f.movimento, 8))
      << db::Param(QStringLiteral("INSTR"), f.instrumento);
    // The shared record filters extend the same WHERE clause and parameter list, after the month
    // and instrument conditions.
    FiltrosDoRegistro(f, w, p);
    auto filtro = [&](const QString &valor, const QString &condicao, const QString &nome, int largura) {
        AcrescentarFiltro(w, p, valor, condicao, nome, largura);
    };
    // The filter's month decides how teams are keyed: by CO_EQUIPE, 12 characters wide, or by
    // CO_INE, 10 characters wide.
    const bool porArea = EquipePorArea(f.movimento);
    // A record of the team: one of its own actions (by the whole key) is of it.
    const QString acaoDoRegistro = QStringLiteral("EXISTS (SELECT 1 FROM S_QOX_AD_ACOES T WHERE ")
                                   + JuncaoAcoes(QStringLiteral("H"), QStringLiteral("T"));
    // A record passes the team filter when any one of its own actions carries that team. The
    // filter never restricts which of the record's actions are listed.
    filtro(f.equipe,
           acaoDoRegistro
               + (porArea ? QStringLiteral(" AND T.CO_EQUIPE = :EQUIPE)") : QStringLiteral(" AND T.CO_INE = :EQUIPE)")),
           QStringLiteral("EQUIPE"), porArea ? 12 : 10);
    // The team type is checked on the same actions, against S_EQESF for the action's month and
    // executor. By area, the team key is ESF_SEQ concatenated with ESF_AREA.
    filtro(f.tipoEquipe,
           acaoDoRegistro
               + QStringLiteral(" AND EXISTS (SELECT 1 FROM S_EQESF E WHERE E.ESF_CMP = T.DT_COMPETENCIA"
                                " AND E.ESF_QUEX = T.CO_QUEX_EXECUTANTE AND E.ESF_TIPO = :TIPO AND ")
               + (porArea ? QStringLiteral("E.ESF_SEQ || E.ESF_AREA = T.CO_EQUIPE))")
                          : QStringLiteral("E.CO_INE = T.CO_INE))")),
           QStringLiteral("TIPO"), 2);
    // H.RDB$DB_KEY comes before every action field in the ORDER BY, so all rows of one record are
    // consecutive even when the record fields tie. proxima depends on this to emit each band once.
    // Within a record, actions run by date, code, professional and CBO.
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", "))
           + QStringLiteral(" FROM S_QOX_AD H LEFT JOIN S_QOX_AD_ACOES A ON ") + JuncaoAcoes() + w
           + QStringLiteral(" ORDER BY H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.DT_INICIO,"
                            " H.CO_CPF_PACIENTE, H.NU_ATENDIMENTO, H.RDB$DB_KEY, A.DT_REALIZACAO, A.CO_ACAO,"
                            " A.CO_CNS_MEDICO, A.CO_CBO, A.RDB$DB_KEY");
}

// What the record band shows.
enum ValorRegistro {
    vProntuario,
    vPaciente,
    vNome,
    vSexo,
    vNascimento,
    vNacionalidade,
    vNacionalidadeDesc,
    vRaca,
    vRacaDesc,
    vEtnia,
    vEtniaDesc,
    vMae,
    vResponsavel,
    vMunicipio,
    vMunicipioNome,
    vCep,
    vLogradouro,
    vComplemento,
    vTelCel,
    vTelRes,
    vSituacaoRua,
    vInicio,
    vCompetencia,
    vOrigem,
    vOrigemDesc,
    vQuex,
    vAutorizacao,
    vDroga,
    vAlcool,
    vCrack,
    vOutros,
    vCid,
    vCidDesc,
    vCid1,
    vCid1Desc,
    vCid2,
    vCid2Desc,
    vCid3,
    vCid3Desc,
    vCausas,
    vCausasDesc,
    vCobertura,
    vQuexEsf,
    vDestino,
    vDestinoDesc,
    vFim,
    vTotal
};

enum ValorAcao {
    wAcao,
    wAcaoDesc,
    wQuantidade,
    wRealizacao,
    wCid,
    wCidDesc,
    wCbo,
    wCboDesc,
    wServico,
    wClassificacao,
    wCnsMedico,
    wEquipeOuLocal,
    wEquipeDesc,
    wTotal
};

// Dates are stored as text and are shown as DD/MM/YYYY by DiaMesAnoGravado.
QString diaMesAno(const QString &s) { return DiaMesAnoGravado(s); }

// Forward-only line source over one statement, which is created and bound in the constructor but
// executed only on first use.
class FonteEspelhoImpl : public LinhasEspelho {
public:
    FonteEspelhoImpl(db::Connection &c, const FiltroAtendimentos &f)
        : m_desc(c), m_psiRelatorio(f.instrumento == QLatin1String(kInstrumentoPsi))
    {
        QList<db::Param> p;
        m_s = std::make_unique<db::Statement>(c, sqlEspelho(f, p));
        m_s->bind(p);
    }

    // Executes on first call and reports whether a first row exists. The row is not consumed, so
    // proxima still returns it.
    bool temLinhas() override
    {
        abrir();
        return m_pendente;
    }
    qint64 registros() const override { return m_registros; }

    // Each row can yield two lines. When its record key is new, the row first yields the record
    // band and is kept for the next call, which then yields its action and advances the cursor.
    bool proxima(Linha &linha) override
    {
        abrir();
        if (!m_pendente)
            return false;
        const QByteArray chave = m_s->bytes(0).toByteArray();
        if (chave != m_registroAtual) {
            // A new record: its band first, its actions after it.
            m_registroAtual = chave;
            ++m_registros;
            registro(linha);
            // A record without actions has a null action key, so its single row is used up by the
            // band alone and the cursor moves on.
            if (m_s->isNull(1))
                m_pendente = m_s->next();
            return true;
        }
        acao(linha);
        m_pendente = m_s->next();
        return true;
    }

private:
    // Runs the statement once and positions on the first row. m_pendente stays true while that row
    // has not been fully used.
    void abrir()
    {
        if (m_aberto)
            return;
        m_s->execute();
        m_aberto = true;
        m_pendente = m_s->next();
    }
    // Both readers trim the text. The first two columns are the db keys, which are read only
    // through bytes().
    QString r(ColR c) const { return m_s->text(2 + c).trimmed(); }
    QString a(ColA c) const { return m_s->text(2 + rTotal + c).trimmed(); }

    void registro(Linha &l)
    {
        l.nivel = 0;
        l.valores.resize(vTotal);
        QStringList &v = l.valores;
        v[vProntuario] = r(rProntuario);
        const QString cns = r(rCns);
        // When the CNS, padded with zeros to 15 characters, equals kCnsZerado, the patient is
        // shown by CPF instead.
        v[vPaciente] = domain::CompletarComZeros(15, cns) == domain::kCnsZerado ? r(rCpf) : cns;
        v[vNome] = r(rNome);
        v[vSexo] = r(rSexo);
        v[vNascimento] = diaMesAno(r(rNascimento));
        v[vNacionalidade] = r(rNacionalidade);
        v[vNacionalidadeDesc] = m_desc.nacionalidade(v[vNacionalidade]);
        v[vRaca] = r(rRacaCor);
        v[vRacaDesc] = m_desc.cdn(QStringLiteral("54"), v[vRaca]);
        v[vEtnia] = r(rEtnia);
        v[vEtniaDesc] = m_desc.cdn(QStringLiteral("58"), v[vEtnia]);
        v[vMae] = r(rMae);
        v[vResponsavel] = r(rResponsavel);
        v[vMunicipio] = r(rMunicipio);
        // Only the first six characters of the municipality code are used for the name lookup.
        v[vMunicipioNome] = m_desc.municipio(v[vMunicipio].left(6));
        v[vCep] = r(rCep);
        v[vLogradouro] = r(rLogradouro);
        v[vComplemento] = r(rComplemento);
        v[vTelCel] = r(rTelCel);
        v[vTelRes] = r(rTelRes);
        v[vSituacaoRua] = r(rSituacaoRua);
        v[vInicio] = diaMesAno(r(rInicio));
        // The record's month and executor are kept for acao(), which needs them for every action
        // row of this record.
        m_competencia = r(rCompetencia);
        m_quex = r(rQuex);
        v[vCompetencia] = domain::FormatarCompetencia(m_competencia);
        const bool psi = r(rInstrumento) == QLatin1String(kInstrumentoPsi);
        v[vOrigem] = r(rOrigem);
        // Origin codes use table "62" only when both the report and this record are of the PSI
        // instrument, and table "28" otherwise. Destination uses "63" or "29" in the same way.
        v[vOrigemDesc] = m_desc.cdn(m_psiRelatorio && psi ? QStringLiteral("62") : QStringLiteral("28"), v[vOrigem]);
        v[vQuex] = m_quex;
        v[vAutorizacao] = r(rAutorizacao);
        const QString droga = r(rDroga);
        // Any value other than "N" counts as a drug user. For example, "AC" shows [S] and marks
        // Alcool and Crack with X.
        const bool usa = droga != QLatin1String("N");
        v[vDroga] = usa ? QStringLiteral("[S]") : QStringLiteral("[N]");
        v[vAlcool] = usa && droga.contains(u'A') ? QStringLiteral("X") : QString();
        v[vCrack] = usa && droga.contains(u'C') ? QStringLiteral("X") : QString();
        v[vOutros] = usa && droga.contains(u'O') ? QStringLiteral("X") : QString();
        const ColR cids[] = {rCid, rCid1, rCid2, rCid3, rCausas};
        const ValorRegistro destinos[] = {vCid, vCid1, vCid2, vCid3, vCausas};
        // Relies on each description directly following its code in ValorRegistro; for example,
        // vCid1 + 1 is vCid1Desc.
        for (int i = 0; i < 5; ++i) {
            v[destinos[i]] = r(cids[i]);
            v[destinos[i] + 1] = m_desc.cid(v[destinos[i]]);
        }
        v[vCobertura] = r(rCobertura);
        v[vQuexEsf] = r(rQuexEsf);
        v[vDestino] = r(rDestino);
        v[vDestinoDesc] = m_desc.cdn(m_psiRelatorio && psi ? QStringLiteral("63") : QStringLiteral("29"), v[vDestino]);
        v[vFim] = diaMesAno(r(rFim));
    }

    // Fills an action line. The procedure description is looked up for the month of the record
    // that precedes this action.
    void acao(Linha &l)
    {
        l.nivel = 1;
        l.valores.resize(wTotal);
        QStringList &v = l.valores;
        v[wAcao] = a(aAcao);
        v[wAcaoDesc] = m_desc.procedimentoNaCompetencia(m_competencia, v[wAcao]);
        v[wQuantidade] = a(aQuantidade);
        v[wRealizacao] = diaMesAno(a(aRealizacao));
        v[wCid] = a(aCid);
        v[wCidDesc] = m_desc.cid(v[wCid]);
        v[wCbo] = a(aCbo);
        v[wCboDesc] = m_desc.cdn(QStringLiteral("50"), v[wCbo]);
        v[wServico] = a(aServico);
        v[wClassificacao] = a(aClassificacao);
        v[wCnsMedico] = a(aCnsMedico);
        // A PSI report shows where the action took place instead of a team: "T" is shown as
        // TERRITÓRIO, and any other value as CAPs.
        if (m_psiRelatorio) {
            v[wEquipeOuLocal] = a(aLocal) == QLatin1String("T") ? QStringLiteral("TERRITÓRIO") : QStringLiteral("CAPs");
            v[wEquipeDesc].clear();
        } else {
            // The record's month, not the filter's, decides whether the team code is CO_EQUIPE or
            // CO_INE.
            v[wEquipeOuLocal] = EquipePorArea(m_competencia) ? a(aEquipe) : a(aIne);
            v[wEquipeDesc] = m_desc.equipeDoEspelho(m_quex, m_competencia, a(aEquipe), a(aIne));
        }
    }

    std::unique_ptr<db::Statement> m_s;
    Descricoes m_desc;
    bool m_psiRelatorio;
    bool m_aberto = false, m_pendente = false;
    // Starts empty, so the first row's key always counts as a new record.
    QByteArray m_registroAtual;
    QString m_competencia, m_quex;
    qint64 m_registros = 0;
};

// Builders of the record band: a label and the value beside it.
struct Bloco {
    QList<Elemento> &e;
    // Puts a 4 mm high label and, 1 mm to its right, the value column. For example, par(0, y, 22,
    // ..., 25, c) puts the label at 0–22 mm and the value at 23–48 mm.
    void par(double x, double y, double wRotulo, const char *rotulo, double wValor, int coluna)
    {
        e << Rotulo(x, y, wRotulo, 4, QString::fromUtf8(rotulo)) << Coluna(x + wRotulo + 1, y, wValor, 4, coluna);
    }
    // Draws a 4.5 mm grey strip across the band, with its bold text inset 1 mm from each side.
    void titulo(double y, double largura, const char *texto)
    {
        e << Retangulo(0, y, largura, 4.5, QColor(0xE0, 0xE0, 0xE0))
          << Rotulo(1, y + 0.25, largura - 2, 4, QString::fromUtf8(texto), Papel::TextoNegrito);
    }
};

}  // namespace

// Returns an unopened source; the statement runs on the first temLinhas or proxima call.
std::unique_ptr<LinhasEspelho> FonteEspelho(db::Connection &c, const FiltroAtendimentos &filtro)
{
    return std::make_unique<FonteEspelhoImpl>(c, filtro);
}

// The instrument decides the subtitle and which fields the record band shows.
Relatorio RelatorioEspelho(const QString &instrumento)
{
    const bool psi = instrumento == QLatin1String(kInstrumentoPsi);
    Relatorio r;
    r.titulo = QStringLiteral("Espelho de Atendimentos");
    r.papel = QPageSize::A4;
    r.orientacao = QPageLayout::Portrait;
    r.margensMm = QMarginsF(10, 10, 10, 10);
    // Usable width inside the 10 mm margins: 210 − 20 = 190 mm for A4 portrait.
    const double L = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).width() - 20;

    Banda &ph = r.cabecalhoPagina;
    ph.alturaMm = 27;
    // The date is taken once, when the layout is built, and is not updated while printing.
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    ph.elementos << Rotulo(0, 0, 130, 5, QString::fromUtf8(kSistemaSaude), Papel::Subtitulo)
                 << Rotulo(0, 5, 130, 5, QString::fromUtf8(kMinisterio), Papel::Subtitulo)
                 << Rotulo(L - 40, 0, 12, 4, QStringLiteral("Pag."))
                 << Campo(
                        L - 28, 0, 28, 4, [](const Contexto &c) { return QString::number(c.pagina); }, Papel::Texto,
                        Qt::AlignRight | Qt::AlignVCenter)
                 << Rotulo(L - 40, 4, 12, 4, QStringLiteral("Data"))
                 << Rotulo(L - 28, 4, 28, 4, hoje, Papel::Texto, Qt::AlignRight | Qt::AlignVCenter)
                 << Rotulo(0, 12, L, 6, r.titulo, Papel::Titulo, Qt::AlignHCenter | Qt::AlignVCenter)
                 << Rotulo(0, 18, L, 5,
                           psi ? QStringLiteral("Atendimento Psicossocial - Quiral-PSI")
                               : QStringLiteral("Atenção Domiciliar - Quiral-AD"),
                           Papel::Subtitulo, Qt::AlignHCenter | Qt::AlignVCenter)
                 << Regua(0, 25, L);

    // Column indices in this band are ValorRegistro positions, filled by registro() for level-0
    // lines.
    Banda &d = r.detalhe;
    Bloco b{d.elementos};
    // Each row of fields advances y by 4.5 mm, and each section strip by 5.5 mm.
    double y = 1;
    b.titulo(y, L, "Identificação do Usuário do JYV");
    y += 5.5;
    b.par(0, y, 22, "NºProntuário:", 25, vProntuario);
    b.par(48, y, 28, "CNS/CPF Paciente:", 30, vPaciente);
    b.par(107, y, 24, "Nome Paciente:", L - 131, vNome);
    y += 4.5;
    b.par(0, y, 10, "Sexo:", 6, vSexo);
    b.par(17, y, 24, "Dt.Nascimento:", 20, vNascimento);
    b.par(62, y, 23, "Nacionalidade:", 8, vNacionalidade);
    d.elementos << Coluna(93, y, 35, 4, vNacionalidadeDesc);
    b.par(129, y, 15, "Raça/Cor:", 6, vRaca);
    d.elementos << Coluna(150, y, L - 150, 4, vRacaDesc);
    y += 4.5;
    b.par(0, y, 25, "Etnia Indigena:", 10, vEtnia);
    d.elementos << Coluna(35, y, 60, 4, vEtniaDesc);
    y += 4.5;
    b.par(0, y, 22, "Nome da Mãe:", 70, vMae);
    b.par(95, y, 33, "Nome do Responsável:", L - 128, vResponsavel);
    y += 4.5;
    b.par(0, y, 36, "Munício de Residência:", 12, vMunicipio);
    d.elementos << Coluna(48, y, 45, 4, vMunicipioNome);
    b.par(95, y, 9, "CEP:", 16, vCep);
    b.par(121, y, 16, "Endereço:", L - 137, vLogradouro);
    y += 4.5;
    b.par(0, y, 22, "Complemento:", 25, vComplemento);
    b.par(48, y, 28, "Telefone Celular:", 22, vTelCel);
    b.par(99, y, 32, "Telefone de Contato:", 22, vTelRes);
    // The street-situation field appears only in PSI layouts.
    if (psi)
        b.par(154, y, 30, "Em Situação de Rua ?", 6, vSituacaoRua);
    y += 5.5;
    b.titulo(y, L, "Dados do Atendimento");
    y += 5.5;
    b.par(0, y, 24, "Data de Inicio:", 20, vInicio);
    b.par(45, y, 20, "Competência:", 14, vCompetencia);
    b.par(80, y, 30, "Origem do Paciente:", 6, vOrigem);
    d.elementos << Coluna(116, y, 40, 4, vOrigemDesc);
    b.par(157, y, 18, "QUEX.Exec.:", L - 175, vQuex);
    y += 4.5;
    // PSI shows the authorisation, the drug flags and only the description of the main CID. The
    // other layout shows all four CID codes with their descriptions.
    if (psi) {
        b.par(0, y, 28, "Nº da Autorização:", 28, vAutorizacao);
        d.elementos << Rotulo(58, y, 60, 4, QStringLiteral("Usuário de Álcool e/ou Outras Drogas ?"))
                    << Coluna(118, y, 8, 4, vDroga) << Rotulo(127, y, 11, 4, QStringLiteral("Alcool"))
                    << Coluna(138, y, 5, 4, vAlcool) << Rotulo(144, y, 10, 4, QStringLiteral("Crack"))
                    << Coluna(154, y, 5, 4, vCrack) << Rotulo(160, y, 11, 4, QStringLiteral("Outros"))
                    << Coluna(171, y, 5, 4, vOutros);
        y += 4.5;
        d.elementos << Rotulo(0, y, 22, 4, QStringLiteral("CID Principal:")) << Coluna(22, y, 80, 4, vCidDesc);
    } else {
        b.par(0, y, 22, "CID Principal:", 10, vCid);
        d.elementos << Coluna(32, y, 62, 4, vCidDesc);
        b.par(95, y, 31, "CID Secundário (1º):", 10, vCid1);
        d.elementos << Coluna(136, y, L - 136, 4, vCid1Desc);
        y += 4.5;
        b.par(0, y, 31, "CID Secundário (2º):", 10, vCid2);
        d.elementos << Coluna(41, y, 53, 4, vCid2Desc);
        b.par(95, y, 31, "CID Secundário (3º):", 10, vCid3);
        d.elementos << Coluna(136, y, L - 136, 4, vCid3Desc);
    }
    y += 4.5;
    b.par(0, y, 27, "CID Causas Assoc.:", 10, vCausas);
    d.elementos << Coluna(37, y, 57, 4, vCausasDesc);
    b.par(95, y, 40, "Existe cobertura de ESF ?", 6, vCobertura);
    d.elementos << Coluna(141, y, 20, 4, vQuexEsf);
    y += 4.5;
    b.par(0, y, 31, "Destino do Paciente:", 6, vDestino);
    d.elementos << Coluna(37, y, 70, 4, vDestinoDesc);
    b.par(120, y, 20, "Data de Fim:", 20, vFim);
    y += 5.5;
    b.titulo(y, L, "Ações Realizadas");
    y += 5;
    d.elementos << Rotulo(0, y, 25, 4, QStringLiteral("Codigo da Ação"))
                << Rotulo(25, y, 110, 4, QStringLiteral("Descrição")) << Rotulo(140, y, 15, 4, QStringLiteral("QTDE."))
                << Rotulo(160, y, 25, 4, QStringLiteral("Dt.Realiz."));
    y += 4;
    d.elementos << Rotulo(0, y, 12, 4, QStringLiteral("CID")) << Rotulo(12, y, 70, 4, QStringLiteral("Descrição"))
                << Rotulo(85, y, 14, 4, QStringLiteral("CBO")) << Rotulo(99, y, 55, 4, QStringLiteral("Descrição"))
                << Rotulo(160, y, 12, 4, QStringLiteral("SRV.")) << Rotulo(175, y, 15, 4, QStringLiteral("CLASS."));
    y += 4;
    d.elementos << Rotulo(0, y, 35, 4, QStringLiteral("CNS Prof.Executante"))
                << Rotulo(40, y, L - 40, 4,
                          psi ? QStringLiteral("Local de Realização")
                              : QStringLiteral("Codigo de Identificação Nacional da Equipe / Descrição / Tipo"));
    y += 4.5;
    d.elementos << Regua(0, y, L);
    // The band height follows the last rule, plus 0.5 mm, so it changes with the PSI or non-PSI
    // branch above.
    d.alturaMm = y + 0.5;

    // Each action line (ValorAcao positions, filled by acao()) takes three 4 mm rows within 12.6
    // mm, with white and grey listed as its fill colours.
    Banda &s = r.subDetalhe;
    s.alturaMm = 12.6;
    s.fundos = {QColor(Qt::white), QColor(0xC0, 0xC0, 0xC0)};
    s.elementos << Coluna(0, 0.2, 25, 4, wAcao) << Coluna(25, 0.2, 113, 4, wAcaoDesc)
                << Coluna(140, 0.2, 18, 4, wQuantidade) << Coluna(160, 0.2, 25, 4, wRealizacao)
                << Coluna(0, 4.2, 12, 4, wCid) << Coluna(12, 4.2, 72, 4, wCidDesc) << Coluna(85, 4.2, 14, 4, wCbo)
                << Coluna(99, 4.2, 60, 4, wCboDesc) << Coluna(160, 4.2, 14, 4, wServico)
                << Coluna(175, 4.2, 15, 4, wClassificacao) << Coluna(0, 8.2, 38, 4, wCnsMedico)
                << Coluna(40, 8.2, 25, 4, wEquipeOuLocal) << Coluna(66, 8.2, L - 66, 4, wEquipeDesc);
    return r;
}

}  // namespace reports
