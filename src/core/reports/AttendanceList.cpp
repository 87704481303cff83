/*
 * Produces the attendance list for one instrument, as a printed report, a delimited text file or a
 * spreadsheet, all from one distinct select over S_QOX_AD joined to its actions. Col and kSelect
 * fix the 46 selected columns. condicoes builds the WHERE clause with its bound parameters, and
 * sqlRelacao adds a total ORDER BY. Cursor executes lazily and fills a Linha46 per row.
 * FonteRelacaoImpl turns each row into the printed columns with looked-up descriptions.
 * GravarRelacao reads the first row before choosing a writer, and per-instrument arrays pick and
 * order each file's fields.
 */
#include "core/reports/AttendanceList.h"

#include "core/app/Control.h"
#include "core/base/Notifier.h"
#include "core/db/Error.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"
#include "core/reports/AttendanceSql.h"
#include "core/reports/DelimitedText.h"
#include "core/reports/Spreadsheet.h"

#include <iterator>

namespace reports {

namespace {

// The select list, in this order; the record's principal CID is CID_ATEND.
enum Col {
    cCnsCpf,
    cCns,
    cCpf,
    cSexo,
    cMunicipio,
    cQuex,
    cCidAtend,
    cProntuario,
    cNacionalidade,
    cRacaCor,
    cEtnia,
    cMae,
    cResponsavel,
    cLogradouro,
    cNumero,
    cComplemento,
    cCep,
    cTelCel,
    cTelRes,
    cOrigem,
    cMotivo,
    cCaract,
    cCobertura,
    cQuexEsf,
    cDestino,
    cErro,
    cCausas,
    cCompetencia,
    cNome,
    cSituacaoRua,
    cUsuarioDroga,
    cInicio,
    cNascimento,
    cFim,
    cAcao,
    cCbo,
    cCidAcao,
    cServico,
    cClassificacao,
    cQuantidade,
    cCnsMedico,
    cLocal,
    cAutorizacao,
    cIne,
    cEquipe,
    cRealizacao,
    cTotal
};

// Indexed by Col: entry i is selected at position i + 1, which is how sqlRelacao refers to it in
// ORDER BY. The first entry yields the CPF when the CNS is fifteen zeros.
const char *const kSelect[] = {
    "CASE WHEN (H.CO_CNS_PACIENTE <> '000000000000000') THEN H.CO_CNS_PACIENTE ELSE H.CO_CPF_PACIENTE END",
    "H.CO_CNS_PACIENTE",
    "H.CO_CPF_PACIENTE",
    "H.SG_SEXO",
    "H.CO_MUNICIPIO",
    "H.CO_QUEX_EXECUTANTE",
    "H.CO_CID_PRINCIPAL",
    "H.NO_PRONTUARIO",
    "H.CO_NACIONALIDADE",
    "H.CO_RACA_COR",
    "H.CO_ETNIA",
    "H.NM_MAE",
    "H.NM_RESPONSAVEL",
    "H.DS_LOGRADOURO",
    "H.NO_LOGRADOURO",
    "H.DS_COMPLEMENTO",
    "H.CO_CEP",
    "H.NO_TEL_CEL",
    "H.NO_TEL_RES",
    "H.CO_ORIGEM_PACIENTE",
    "H.CO_MOTIVO_SAIDA_PERMANENCIA",
    "H.CO_CARACT_ATENDIMENTO",
    "H.FL_COB_EST_SAUDE_FAMILIA",
    "H.CO_QUEX_ESF",
    "H.CO_DESTINO_PACIENTE",
    "H.FL_ERRO",
    "H.CO_CID_CAUSAS",
    "H.DT_COMPETENCIA",
    "H.NM_PACIENTE",
    "H.FL_SITUACAO_RUA",
    "H.FL_USUARIO_DROGA",
    "H.DT_INICIO",
    "H.DT_NASC",
    "H.DT_FIM",
    "A.CO_ACAO",
    "A.CO_CBO",
    "A.CO_CID_PRINCIPAL",
    "A.CO_SERVICO",
    "A.CO_CLASSIFICACAO",
    "A.NO_QUANTIDADE",
    "A.CO_CNS_MEDICO",
    "A.FL_LOCAL_REALIZACAO",
    "A.CO_AUTORIZACAO",
    "A.CO_INE",
    "A.CO_EQUIPE",
    "A.DT_REALIZACAO",
};
// A column added to Col without its select text, or the reverse, stops the build here.
static_assert(std::size(kSelect) == cTotal);

// The rows in one fixed order: the list's own keys, the record's key, the
// action's, then every other column, so equal data gives equal bytes.
const Col kOrdem[] = {cCep, cCompetencia, cQuex, cCns, cCpf, cInicio, cRealizacao, cAcao, cCnsMedico, cCbo};

// Always filters by instrument, then adds FiltrosDoRegistro's conditions, then team, team type and
// error flag. EquipePorArea on the filter's processing month picks the period. By area, the team
// is CO_EQUIPE (width 12) and a type matches ESF_SEQ || ESF_AREA. Otherwise the team is CO_INE
// (width 10).
QString condicoes(const FiltroAtendimentos &f, QList<db::Param> &p)
{
    QString w = QStringLiteral(" WHERE H.TP_INSTRUMENTO = :INSTR");
    p << db::Param(QStringLiteral("INSTR"), f.instrumento);
    FiltrosDoRegistro(f, w, p);
    auto filtro = [&](const QString &valor, const QString &condicao, const QString &nome, int largura) {
        AcrescentarFiltro(w, p, valor, condicao, nome, largura);
    };
    const bool porArea = EquipePorArea(f.movimento);
    if (porArea)
        filtro(f.equipe, QStringLiteral("A.CO_EQUIPE = :EQUIPE"), QStringLiteral("EQUIPE"), 12);
    else
        filtro(f.equipe, QStringLiteral("A.CO_INE = :EQUIPE"), QStringLiteral("EQUIPE"), 10);
    if (porArea)
        filtro(
            f.tipoEquipe,
            QStringLiteral("A.CO_EQUIPE IN (SELECT E.ESF_SEQ || E.ESF_AREA FROM S_EQESF E WHERE E.ESF_TIPO = :TIPO)"),
            QStringLiteral("TIPO"), 2);
    else
        filtro(f.tipoEquipe, QStringLiteral("A.CO_INE IN (SELECT E.CO_INE FROM S_EQESF E WHERE E.ESF_TIPO = :TIPO)"),
               QStringLiteral("TIPO"), 2);
    // The error flag applies in both periods; the mirror leaves f.erro empty.
    filtro(f.erro, QStringLiteral("H.FL_ERRO = :ERRO"), QStringLiteral("ERRO"), 1);
    return w;
}

// Shared by the list and by RelacaoTemLinhas. It ends at ON so that JuncaoAcoes supplies the join
// condition.
const QString kDe = QStringLiteral(" FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A ON ");

// ORDER BY uses positions, with kOrdem's columns first, then every other column in select order,
// each of the 46 exactly once. Example: cCep is index 16 and cCompetencia 27, so the order begins
// "17, 28, 6, …".
QString sqlRelacao(const FiltroAtendimentos &f, QList<db::Param> &p)
{
    QStringList select;
    for (const char *c : kSelect)
        select << QString::fromLatin1(c);
    QStringList ordem;
    QList<int> usadas;
    for (Col c : kOrdem) {
        ordem << QString::number(int(c) + 1);
        usadas << int(c);
    }
    // Columns already placed by kOrdem are skipped so no position repeats.
    for (int c = 0; c < cTotal; ++c)
        if (!usadas.contains(c))
            ordem << QString::number(c + 1);
    return QStringLiteral("SELECT DISTINCT ") + select.join(QStringLiteral(", ")) + kDe + JuncaoAcoes()
           + condicoes(f, p) + QStringLiteral(" ORDER BY ") + ordem.join(QStringLiteral(", "));
}

// One row of the statement, as texts; CHAR padding kept where a value is cut
// by position.
struct Linha46 {
    QString v[cTotal];
    // Only cEquipe is read raw, because its value is later split at fixed character positions.
    // Every other column goes through text().
    void ler(const db::Statement &s)
    {
        for (int i = 0; i < cTotal; ++i)
            v[i] = i == cEquipe ? s.rawText(i) : s.text(i);
    }
    const QString &operator[](Col c) const { return v[c]; }
};

class Cursor {
public:
    // The statement is prepared and bound here but not run; the first proxima executes it.
    Cursor(db::Connection &c, const FiltroAtendimentos &f)
    {
        QList<db::Param> p;
        m_s = std::make_unique<db::Statement>(c, sqlRelacao(f, p));
        m_s->bind(p);
    }
    // Returns false at the end without touching l, so l still holds the last row read.
    bool proxima(Linha46 &l)
    {
        if (!m_aberto) {
            m_s->execute();
            m_aberto = true;
        }
        if (!m_s->next())
            return false;
        l.ler(*m_s);
        return true;
    }

private:
    std::unique_ptr<db::Statement> m_s;
    bool m_aberto = false;
};

// The period is taken from the row's own competência, not the filter's processing month. By area,
// the team is CO_EQUIPE through EquipeAreaSequencia; otherwise it is the trimmed CO_INE.
QString equipeDaLinha(const Linha46 &l)
{
    return EquipePorArea(l[cCompetencia]) ? EquipeAreaSequencia(l[cEquipe]) : l[cIne].trimmed();
}

class FonteRelacaoImpl : public FonteDeLinhas {
public:
    FonteRelacaoImpl(db::Connection &c, const FiltroAtendimentos &f) : m_cursor(c, f), m_desc(c) {}
    // Fills the RelColunas printed columns of one row at level 0. Action and CBO are shown as
    // code, " - " and the description Descricoes finds.
    bool proxima(Linha &linha) override
    {
        if (!m_cursor.proxima(m_l))
            return false;
        linha.nivel = 0;
        linha.valores.resize(RelColunas);
        linha.valores[RelRealizacao] = DiaMesAnoGravado(m_l[cRealizacao]);
        linha.valores[RelQuex] = m_l[cQuex];
        linha.valores[RelCnsCpf] = m_l[cCnsCpf];
        linha.valores[RelNome] = m_l[cNome];
        linha.valores[RelAcao] = m_l[cAcao] + QStringLiteral(" - ") + m_desc.procedimento(m_l[cAcao]);
        linha.valores[RelCbo] = m_l[cCbo] + QStringLiteral(" - ") + m_desc.cbo(m_l[cCbo]);
        // Each row's team and the type of that very team.
        const QString e = m_l[cEquipe].leftJustified(12, u' ');
        // The row's competência fills two fields of the lookup, beside QUEX, INE and the
        // realization date.
        domain::ConsultaEquipe q{m_l[cQuex],        e.mid(8, 4).trimmed(), e.left(8).trimmed(), m_l[cIne],
                                 m_l[cCompetencia], m_l[cCompetencia],     m_l[cRealizacao]};
        const domain::EquipeEncontrada eq = m_desc.equipe(q);
        // The result reads "team - name - type description". The found type is completed with
        // zeros to two characters before its description is looked up.
        linha.valores[RelEquipe] = equipeDaLinha(m_l) + QStringLiteral(" - ") + eq.nome.trimmed()
                                   + QStringLiteral(" - ")
                                   + domain::ObterDescricaoTipoEquipe(domain::CompletarComZeros(2, eq.tipo));
        return true;
    }

private:
    Cursor m_cursor;
    Descricoes m_desc;
    Linha46 m_l;
};

// --- files --------------------------------------------------------------------

const Col kTextoAd[] = {cCompetencia,   cQuex,      cCns,           cInicio,     cNome,    cProntuario, cSexo,
                        cNascimento,    cMunicipio, cNacionalidade, cRacaCor,    cEtnia,   cMae,        cResponsavel,
                        cLogradouro,    cNumero,    cComplemento,   cCep,        cTelCel,  cTelRes,     cFim,
                        cOrigem,        cMotivo,    cCaract,        cCidAtend,   cCausas,  cCobertura,  cQuexEsf,
                        cDestino,       cErro,      cEquipe,        cAcao,       cCidAcao, cQuantidade, cServico,
                        cClassificacao, cCnsMedico, cCbo,           cRealizacao, cCpf};
// The AD text line has 40 fields in CabecalhoTextoRelacao's AD header order, with the CPF last.
static_assert(std::size(kTextoAd) == 40);

const Col kTextoPsi[] = {
    cCompetencia,   cQuex,      cCns,   cInicio,      cNome,         cProntuario, cSexo,     cNascimento,  cMunicipio,
    cNacionalidade, cRacaCor,   cEtnia, cMae,         cResponsavel,  cLogradouro, cNumero,   cComplemento, cCep,
    cTelCel,        cTelRes,    cFim,   cOrigem,      cMotivo,       cCaract,     cCidAtend, cCausas,      cCobertura,
    cQuexEsf,       cDestino,   cErro,  cSituacaoRua, cUsuarioDroga, cAcao,       cCidAcao,  cQuantidade,  cServico,
    cClassificacao, cCnsMedico, cCbo,   cLocal,       cAutorizacao,  cRealizacao, cCpf};
// The PSI line has 43 fields. It has the street and drug flags, the place and the authorization,
// but no team.
static_assert(std::size(kTextoPsi) == 43);

// The psychosocial text's first fields, at fixed widths.
const int kLargurasPsi[] = {6, 7, 15, 10, 30, 15, 1, 10, 7, 3, 2, 4, 30, 30, 30, 5, 10, 8, 11, 11, 10};

// In the spreadsheet the CPF comes fourth, right after the CNS. gravarPlanilha formats by
// position: 2 is the CNS, 31 the team and 37 the professional's CNS.
const Col kPlanilhaAd[] = {cCompetencia, cQuex,          cCns,       cCpf,           cInicio,    cNome,    cProntuario,
                           cSexo,        cNascimento,    cMunicipio, cNacionalidade, cRacaCor,   cEtnia,   cMae,
                           cResponsavel, cLogradouro,    cNumero,    cComplemento,   cCep,       cTelCel,  cTelRes,
                           cFim,         cOrigem,        cMotivo,    cCaract,        cCidAtend,  cCausas,  cCobertura,
                           cQuexEsf,     cDestino,       cErro,      cEquipe,        cAcao,      cCidAcao, cQuantidade,
                           cServico,     cClassificacao, cCnsMedico, cCbo,           cRealizacao};
static_assert(std::size(kPlanilhaAd) == 40);

const Col kPlanilhaPsi[] = {
    cCompetencia, cQuex,          cCns,       cCpf,   cInicio,      cNome,         cProntuario, cSexo,     cNascimento,
    cMunicipio,   cNacionalidade, cRacaCor,   cEtnia, cMae,         cResponsavel,  cLogradouro, cNumero,   cComplemento,
    cCep,         cTelCel,        cTelRes,    cFim,   cOrigem,      cMotivo,       cCaract,     cCidAtend, cCausas,
    cCobertura,   cQuexEsf,       cDestino,   cErro,  cSituacaoRua, cUsuarioDroga, cAcao,       cCidAcao,  cQuantidade,
    cServico,     cClassificacao, cCnsMedico, cCbo,   cLocal,       cAutorizacao,  cRealizacao};
// In the PSI layout the professional's CNS sits at 38, which gravarPlanilha relies on.
static_assert(std::size(kPlanilhaPsi) == 43);

// The four date columns, rewritten as day-month-year by DiaMesAnoGravado.
bool ehData(Col c) { return c == cInicio || c == cNascimento || c == cFim || c == cRealizacao; }

// In this function the team always goes through EquipeAreaSequencia. The spreadsheet uses
// equipeDaLinha instead.
QString valorTexto(const Linha46 &l, Col c)
{
    if (ehData(c))
        return DiaMesAnoGravado(l[c]);
    if (c == cEquipe)
        return EquipeAreaSequencia(l[c]);
    return l[c];
}

// Cell formats passed to Planilha::texto for the CNS columns and the AD team column.
const QString kFmtCns = QStringLiteral("0000000000000_);(0000000000000)");
const QString kFmtEquipe = QStringLiteral("000000000000_);(000000000000)");

// Any instrument other than exactly "PSI" gets the AD layouts.
bool psi(const QString &instrumento) { return instrumento == QLatin1String(kInstrumentoPsi); }

// Both lists are built once, as function statics. PSI takes the first 31 AD names, through
// FL_ERRO, then its own 12, for 43.
const QStringList &nomesPlanilha(const QString &instrumento)
{
    static const QStringList ad =
        QString::fromLatin1("DT_COMPETENCIA CO_QUEX_EXECUTANTE CO_CNS_PACIENTE CO_CPF_PACIENTE DT_INICIO "
                            "NM_PACIENTE NO_PRONTUARIO SG_SEXO DT_NASC CO_MUNICIPIO CO_NACIONALIDADE "
                            "CO_RACA_COR CO_ETNIA NM_MAE NM_RESPONSAVEL DS_LOGRADOURO NO_LOGRADOURO "
                            "DS_COMPLEMENTO CO_CEP NO_TEL_CEL NO_TEL_RES DT_FIM CO_ORIGEM_PACIENTE "
                            "CO_MOTIVO_SAIDA_PERMANENCIA CO_CARACT_ATENDIMENTO CO_CID_PRINCIPAL "
                            "CO_CID_CAUSAS FL_COB_EST_SAUDE_FAMILIA CO_QUEX_ESF CO_DESTINO_PACIENTE FL_ERRO "
                            "CO_EQUIPE CO_ACAO CO_CID_PRINCIPAL NO_QUANTIDADE CO_SERVICO CO_CLASSIFICACAO "
                            "CO_CNS_MEDICO CO_CBO DT_REALIZACAO")
            .split(u' ');
    static const QStringList p = ad.mid(0, 31)
                                 + QString::fromLatin1("FL_SITUACAO_RUA FL_USUARIO_DROGA CO_ACAO CO_CID_PRINCIPAL "
                                                       "NO_QUANTIDADE CO_SERVICO CO_CLASSIFICACAO CO_CNS_MEDICO CO_CBO "
                                                       "FL_LOCAL_REALIZACAO CO_AUTORIZACAO DT_REALIZACAO")
                                       .split(u' ');
    return psi(instrumento) ? p : ad;
}

// The writers get the cursor standing on its first row.
ResultadoArquivo gravarTexto(Cursor &cursor, Linha46 &l, const FiltroAtendimentos &f, const QString &arquivo,
                             base::ProgressoLimitado &progresso)
{
    // The do-while writes the row already in l before fetching the next, so the first row
    // GravarRelacao read is kept. An open that is refused and an open that fails give different
    // results. Failing to finish the file turns the result into a failure even after every row was
    // written.
    ResultadoArquivo r;
    ArquivoDelimitado saida(arquivo);
    if (!saida.abrir()) {
        if (saida.recusado())
            r.recusar(FalhaAoGravar(arquivo, saida.erro()));
        else
            r.falhar(FalhaAoGravar(arquivo, saida.erro()));
        return r;
    }
    const bool p = psi(f.instrumento);
    // The header line is written raw, before any field.
    saida.linhaCrua(CabecalhoTextoRelacao(f.instrumento));
    QStringList valores;
    do {
        valores.clear();
        if (p) {
            // Only the first 21 PSI fields, competência through DT_FIM, are right-padded with
            // blanks to kLargurasPsi's widths; the rest are written as they are.
            for (size_t i = 0; i < std::size(kTextoPsi); ++i) {
                const QString v = CampoDeTexto(valorTexto(l, kTextoPsi[i]));
                valores << (i < std::size(kLargurasPsi)
                                ? domain::CompletarADireita(v, kLargurasPsi[i], QStringLiteral(" "))
                                : v);
            }
        } else {
            for (Col col : kTextoAd)
                valores << CampoDeTexto(valorTexto(l, col));
        }
        saida.linhaDeCampos(valores);
        ++r.linhas;
        // Progress receives the running row count after each line.
        progresso.avancar(r.linhas);
    } while (cursor.proxima(l));
    if (!saida.concluir()) {
        r.falhar(FalhaAoGravar(arquivo, saida.erro()));
        return r;
    }
    r.concluir(MensagemArquivoGerado(FormatoArquivo::Texto));
    return r;
}

// Writes the header row from ColunasPlanilhaRelacao, then one row per record starting from l.
// Every value loses its right-hand blanks before it is written.
ResultadoArquivo gravarPlanilha(Cursor &cursor, Linha46 &l, const FiltroAtendimentos &f, const QString &arquivo,
                                base::ProgressoLimitado &progresso)
{
    ResultadoArquivo r;
    Planilha planilha(arquivo, NomeAbaRelacao(f.instrumento));
    if (!planilha.abrir()) {
        if (planilha.recusado())
            r.recusar(FalhaAoGravar(arquivo, planilha.erro()));
        else
            r.falhar(FalhaAoGravar(arquivo, planilha.erro()));
        return r;
    }
    const bool p = psi(f.instrumento);
    const QStringList nomes = ColunasPlanilhaRelacao(f.instrumento, f.movimento);
    for (int i = 0; i < nomes.size(); ++i)
        planilha.texto(i, nomes[i]);
    planilha.proximaLinha();
    const Col *colunas = p ? kPlanilhaPsi : kPlanilhaAd;
    const int n = p ? int(std::size(kPlanilhaPsi)) : int(std::size(kPlanilhaAd));
    // These positions must match kPlanilhaAd (cCnsMedico at 37) and kPlanilhaPsi (at 38).
    const int colCnsMedico = p ? 38 : 37;
    do {
        for (int i = 0; i < n; ++i) {
            const Col col = colunas[i];
            // The team follows the row's own period through equipeDaLinha, unlike the text file.
            QString v = col == cEquipe ? equipeDaLinha(l) : valorTexto(l, col);
            QString fmt;
            if (i == 2 || i == colCnsMedico)
                fmt = kFmtCns;
            else if (!p && i == 31)
                fmt = kFmtEquipe;
            planilha.texto(i, SemBrancosADireita(v), fmt);
        }
        planilha.proximaLinha();
        ++r.linhas;
        progresso.avancar(r.linhas);
    } while (cursor.proxima(l));
    if (!planilha.concluir()) {
        r.falhar(FalhaAoGravar(arquivo, planilha.erro()));
        return r;
    }
    r.concluir(MensagemArquivoGerado(FormatoArquivo::Planilha));
    return r;
}

}  // namespace

bool RelacaoTemLinhas(db::Connection &c, const FiltroAtendimentos &f)
{
    // Whether any row exists needs neither the distinct rows nor their order.
    QList<db::Param> p;
    // Uses the same FROM, join and conditions as the list, so it is true exactly when
    // GravarRelacao finds a first row.
    db::Statement s(c, QStringLiteral("SELECT FIRST 1 1") + kDe + JuncaoAcoes() + condicoes(f, p));
    s.bind(p);
    s.execute();
    return s.next();
}

CabecalhoRelacao LerCabecalhoRelacao(db::Connection &c, const QString &movimento)
{
    const app::Controle ctr = app::LerControle(c);
    // The establishment's name, acronym and CNPJ from the control record, trimmed, with the
    // processing month passed through.
    return {ctr.nome.trimmed(), ctr.sigla.trimmed(), ctr.cgc.trimmed(), movimento};
}

std::unique_ptr<FonteDeLinhas> FonteRelacao(db::Connection &c, const FiltroAtendimentos &filtro)
{
    // The caller owns the source. Its cursor runs the query on the first proxima.
    return std::make_unique<FonteRelacaoImpl>(c, filtro);
}

Relatorio RelatorioRelacao(const CabecalhoRelacao &cab, const QString &instrumento)
{
    Relatorio r;
    r.titulo = QStringLiteral("Relação de Atendimento ") + instrumento;
    r.papel = QPageSize::A4;
    r.orientacao = QPageLayout::Landscape;
    r.margensMm = QMarginsF(10, 10, 10, 10);
    // The width is the long side of A4, 297 mm, minus both 10 mm margins, giving 277 mm. That is
    // why the height is read in landscape.
    const double largura = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).height() - 20;

    Banda &ph = r.cabecalhoPagina;
    ph.alturaMm = 40;
    ph.elementos << Rotulo(0, 0, 160, 5, QString::fromUtf8(kSistemaSaude), Papel::Subtitulo)
                 << Rotulo(0, 5, 160, 5, QString::fromUtf8(kMinisterio), Papel::Subtitulo)
                 << Rotulo(0, 10, 160, 5, QString::fromUtf8(kNomePrograma), Papel::Subtitulo)
                 << Campo(
                        largura - 40, 0, 40, 4,
                        [](const Contexto &c) { return QStringLiteral("Página : %1").arg(c.pagina); }, Papel::Rotulo,
                        Qt::AlignRight | Qt::AlignVCenter)
                 << Rotulo(0, 16, largura, 7, r.titulo, Papel::Titulo, Qt::AlignHCenter | Qt::AlignVCenter)
                 << Rotulo(0, 24, 14, 4, QStringLiteral("Nome:")) << Rotulo(14, 24, 120, 4, cab.nome, Papel::Texto)
                 << Rotulo(140, 24, 12, 4, QStringLiteral("Sigla:")) << Rotulo(152, 24, 40, 4, cab.sigla, Papel::Texto)
                 << Rotulo(200, 24, 16, 4, QStringLiteral("C.N.P.J.:"))
                 << Rotulo(216, 24, 50, 4, cab.cnpj, Papel::Texto)
                 << Rotulo(200, 28, 30, 4, QStringLiteral("DT. Apresentação:"))
                 << Rotulo(230, 28, 30, 4, domain::FormatarCompetencia(cab.movimento), Papel::Texto)
                 << Regua(0, 33, largura);
    struct Titulo {
        double x, w;
        const char *texto;
    };
    // Column x positions run from 0 to 277 (217 + 60), filling the width. The detail loop indexes
    // this array by RelColunas, so it needs one entry per printed column.
    static const Titulo kTitulos[] = {{0, 18, "Realização "},
                                      {18, 15, "QUEX"},
                                      {33, 28, "CNS"},
                                      {61, 48, "Nome Paciente"},
                                      {109, 60, "Ação Realizada"},
                                      {169, 48, "CBO Profissional"},
                                      {217, 60, "Equipe"}};
    for (const Titulo &t : kTitulos)
        ph.elementos << Rotulo(t.x, 34, t.w, 4, QString::fromUtf8(t.texto));
    ph.elementos << Regua(0, 39, largura);

    Banda &d = r.detalhe;
    d.alturaMm = 3.6;
    for (int i = 0; i < RelColunas; ++i)
        d.elementos << Coluna(kTitulos[i].x, 0, kTitulos[i].w - 1, 3.6, i, Papel::Pequeno);

    // Page footer and summary each draw only a rule.
    r.rodapePagina.alturaMm = 3;
    r.rodapePagina.elementos << Regua(0, 1.5, largura);
    r.resumo.alturaMm = 3;
    r.resumo.elementos << Regua(0, 1.5, largura);
    return r;
}

QString CabecalhoTextoRelacao(const QString &instrumento)
{
    const QString inicio = QStringLiteral(
        "DT_COMPETENCIA;CO_QUEX_EXECUTANTE;CO_CNS_PACIENTE;DT_INICIO;NM_PACIENTE;NO_PRONTUARIO;SG_SEXO;DT_NASC;"
        "CO_MUNICIPIO;CO_NACIONALIDADE;CO_RACA_COR;CO_ETNIA;NM_MAE;NM_RESPONSAVEL;DS_LOGRADOURO;NO_LOGRADOURO;"
        "DS_COMPLEMENTO;CO_CEP;NO_TEL_CEL;NO_TEL_RES;DT_FIM;CO_ORIGEM_PACIENTE;CO_MOTIVO_SAIDA_PERMANENCIA;");
    if (psi(instrumento))
        return inicio
               + QStringLiteral("CO_CARACT_ATENDIMENTO;CO_CID_ATENDIMENTO;CO_CID_CAUSAS;FL_COB_EST_SAUDE_FAMILIA;"
                                "CO_QUEX_ESF;CO_DESTINO_PACIENTE;FL_ERRO;FL_SITUACAO_RUA;FL_USUARIO_DROGA;CO_ACAO;"
                                "CO_CID_ACAO;NO_QUANTIDADE;CO_SERVICO;CO_CLASSIFICACAO;CO_CNS_MEDICO;CO_CBO;"
                                "FL_LOCAL_REALIZACAO;CO_AUTORIZACAO;DT_REALIZACAO;CO_CPF_PACIENTE");
    // AD has CO_EQUIPE where PSI has the street and drug flags. AD also lacks FL_LOCAL_REALIZACAO
    // and CO_AUTORIZACAO.
    return inicio
           + QStringLiteral("CO_CARACT_ATENDIMENTO;CO_CID_ATENDIMENTO;CO_CID_CAUSAS;FL_COB_EST_SAUDE_FAMILIA;"
                            "CO_QUEX_ESF;CO_DESTINO_PACIENTE;FL_ERRO;CO_EQUIPE;CO_ACAO;CO_CID_ACAO;NO_QUANTIDADE;"
                            "CO_SERVICO;CO_CLASSIFICACAO;CO_CNS_MEDICO;CO_CBO;DT_REALIZACAO;CO_CPF_PACIENTE");
}

QStringList ColunasPlanilhaRelacao(const QString &instrumento, const QString &movimento)
{
    QStringList n = nomesPlanilha(instrumento);
    // Only AD in the CO_INE period renames position 31 to CO_INE. n is a copy, so the shared
    // static list keeps CO_EQUIPE.
    if (!psi(instrumento) && !EquipePorArea(movimento))
        n[31] = QStringLiteral("CO_INE");
    return n;
}

QString NomeAbaRelacao(const QString &instrumento)
{
    return psi(instrumento) ? QStringLiteral("Planilha de Atendimentos")
                            : QStringLiteral("Planilha de Atendimentos - AD");
}

QString MensagemArquivoGerado(FormatoArquivo formato)
{
    // Example: FormatoArquivo::Texto gives "Arquivo TXT gerado com sucesso !!!".
    return QStringLiteral("Arquivo %1 gerado com sucesso !!!")
        .arg(formato == FormatoArquivo::Planilha ? QStringLiteral("XLS") : QStringLiteral("TXT"));
}

ResultadoArquivo GravarRelacao(db::Connection &c, const FiltroAtendimentos &filtro, FormatoArquivo formato,
                               const QString &arquivo, base::Progress *progresso)
{
    base::ProgressoLimitado p(progresso);
    try {
        Cursor cursor(c, filtro);
        Linha46 l;
        // The first row is read before any file is opened, so a filter with no rows is refused
        // with kMsgFiltroVazio and no file is created.
        if (!cursor.proxima(l)) {
            ResultadoArquivo r;
            r.recusar(kMsgFiltroVazio);
            return r;
        }
        return formato == FormatoArquivo::Planilha ? gravarPlanilha(cursor, l, filtro, arquivo, p)
                                                   : gravarTexto(cursor, l, filtro, arquivo, p);
    } catch (const db::DbError &e) {
        ResultadoArquivo r;
        r.falhar(e.text());
        return r;
    } catch (const base::Interrompido &) {
        ResultadoArquivo r;
        r.falhar(base::Interrompido::texto());
        return r;
    }
}

}  // namespace reports
