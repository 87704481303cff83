/*
 * Looks up reference tables (procedures, CIDs, occupations, coded lists, CEPs, teams,
 * authorization ranges) and turns them into the consistency checks for care records and their
 * actions. Small helpers run one parameterized query and return either the first value, trimmed,
 * or whether any row came back. The public functions build on them and return kPassa on a pass, an
 * error code on a failure, or in a few cases an empty string as the pass. Functions that take a
 * Notifier catch database errors, show them and return a fallback; the rest let db::DbError reach
 * the caller. Team lookup and authorization ranges can also be loaded once and then tested in
 * memory.
 */
#include "core/domain/ReferenceChecks.h"

#include "core/base/Notifier.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"

#include <algorithm>
#include <functional>

namespace domain {

namespace {

// The result a check gives when the value passes; any other non-empty result is that check's error
// code. Some functions here use an empty string as the pass instead, so callers must follow each
// function's own convention.
const QString kPassa = QStringLiteral("0");

// First column of the first row, trimmed; empty when there is no row.
QString primeiroTexto(db::Connection &c, const QString &sql, const QList<db::Param> &params)
{
    db::Comando s(c, sql);
    s->bind(params);
    s->execute();
    // Only the first row is read, so the query's ORDER BY decides which value wins when several
    // rows match.
    return s->next() ? s->text(0).trimmed() : QString();
}

// True when the query yields at least one row; no column is read, so callers may select any
// column.
bool existe(db::Connection &c, const QString &sql, const QList<db::Param> &params)
{
    db::Comando s(c, sql);
    s->bind(params);
    s->execute();
    return s->next();
}

QString descricao(db::Connection &c, const QString &sql, const QList<db::Param> &params)
{
    // Descriptions come back upper-cased, and empty when nothing matches.
    return primeiroTexto(c, sql, params).toUpper();
}

QString descricaoCdn(db::Connection &c, const QString &tabela, const QString &item)
{
    // The table number goes in as given; only the item is trimmed.
    return descricao(c, QStringLiteral("SELECT CDN_DSCR FROM S_CDN WHERE CDN_TB = :vCDN_TB AND CDN_IT = :vCDN_IT"),
                     {{QStringLiteral("vCDN_TB"), tabela}, {QStringLiteral("vCDN_IT"), item.trimmed()}});
}

// The procedure code used by every S_PA, S_PACID, S_PACBO and S_PAPA lookup here: trimmed, then
// cut to nine characters, e.g. "ABCDEFGHIJ " becomes "ABCDEFGHI".
QString pa(const QString &procedimento) { return procedimento.trimmed().left(9); }

bool vazio(const QString &t) { return t.trimmed().isEmpty(); }

// A value as a CHAR column of that width compares it: the shorter side padded
// with blanks, so stored values can be compared in memory as the engine would.
QString comoChar(const QString &t, int largura) { return t.size() < largura ? t.leftJustified(largura, u' ') : t; }

// Shows the context, a line break and the engine's error text in a box with only an OK button;
// every caller then swallows the error and returns a fallback.
void mostrarErroBanco(base::Notifier &n, const QString &contexto, const db::DbError &e)
{
    n.show({QString(), contexto + QStringLiteral("\n") + e.text(), base::Icon::None, base::Buttons::Ok, false});
}

// PSI selects one S_CDN table; every other instrument, blank included, selects the other.
// tabelaDestino splits the same way.
QString tabelaOrigem(const QString &instrumento)
{
    return instrumento.trimmed() == QLatin1String("PSI") ? QStringLiteral("62") : QStringLiteral("28");
}

QString tabelaDestino(const QString &instrumento)
{
    return instrumento.trimmed() == QLatin1String("PSI") ? QStringLiteral("63") : QStringLiteral("29");
}

// The establishment's municipality; errors reach the caller.
QString ibgeDoEstabelecimento(db::Connection &c, const QString &estabelecimento)
{
    // The latest import competência comes first, then the lowest IBGE code, so one row is chosen
    // even when the establishment appears in many months. The code is zero-padded to seven digits
    // to match the stored form.
    return primeiroTexto(c,
                         QStringLiteral("SELECT FIRST 1 ESF_IBGE FROM S_EQESF WHERE ESF_QUEX = :vESF_QUEX "
                                        "ORDER BY ESF_CMP DESC, ESF_IBGE"),
                         {{QStringLiteral("vESF_QUEX"), CompletarComZeros(7, estabelecimento)}});
}

// A start or end date in either form; invalid when blank or "//".
QDate lerDataPeriodo(const QString &data)
{
    const QString t = data.trimmed();
    // Eight characters without a slash are read as YYYYMMDD and anything else goes to LerData, so
    // the caller may hold either form.
    return t.size() == 8 && !t.contains(u'/') ? LerDataAnoMesDia(t) : LerData(t);
}

}  // namespace

// --- Presence tests and single values ----------------------------------------

bool TabelaProcedimentosCarregada(db::Connection &c, base::Notifier &n)
{
    try {
        // Any single S_PA row counts as loaded; a database error is shown and reported as not
        // loaded.
        return existe(c, QStringLiteral("SELECT FIRST 1 PA_ID FROM S_PA"), {});
    } catch (const db::DbError &e) {
        mostrarErroBanco(n, QStringLiteral("Erro ao verificar S_PA "), e);
        return false;
    }
}

QString VerificarUfGestor(db::Connection &c)
{
    // The control row is kept to one; the order only makes the choice fixed.
    const QString uf = primeiroTexto(c,
                                     QStringLiteral("SELECT FIRST 1 CTR_UF FROM S_CTR "
                                                    "WHERE CTR_UF IS NOT NULL AND CTR_UF <> '' ORDER BY CTR_MVM DESC"),
                                     {});
    if (uf.isEmpty() || ObterCodigoUf(uf) == QLatin1String("XX"))
        return {};
    return QStringLiteral("XX");
}

// Maps the instrument to the service code it expects; any other instrument gives empty, which
// ConsistirServicoClassificacao takes as nothing to check.
QString ObterServicoDoInstrumento(const QString &instrumento)
{
    const QString i = instrumento.trimmed();
    if (i == QLatin1String("AD"))
        return QStringLiteral("113");
    if (i == QLatin1String("PSI"))
        return QStringLiteral("115");
    return {};
}

int ObterQuantidadeMaximaProcedimento(db::Connection &c, const QString &procedimento, const QString &competencia)
{
    db::Comando s(c, QStringLiteral("SELECT PA_QTDMAX FROM S_PA WHERE PA_CMP = :vPA_CMP AND PA_ID = :vPA_ID"));
    s->bind({{QStringLiteral("vPA_CMP"), competencia.trimmed()}, {QStringLiteral("vPA_ID"), pa(procedimento)}});
    s->execute();
    // Zero stands both for a missing procedure row and for a null maximum.
    return s->next() && !s->isNull(0) ? int(s->integer(0)) : 0;
}

QString VerificarExigeAutorizacao(db::Connection &c, const QString &procedimento, const QString &competenciaMovimento)
{
    // Returns kPassa when the procedure's row for the movement month is flagged 'S'. It returns
    // empty when the flag is anything else or there is no row for that month.
    const bool exige = existe(
        c,
        QStringLiteral("SELECT PA_ID FROM S_PA WHERE PA_CMP = :vPA_CMP AND PA_ID = :vPA_ID "
                       "AND PA_EXIGE_AUTORIZACAO = 'S'"),
        {{QStringLiteral("vPA_CMP"), competenciaMovimento.trimmed()}, {QStringLiteral("vPA_ID"), pa(procedimento)}});
    return exige ? kPassa : QString();
}

QString ObterIbgeDoEstabelecimento(db::Connection &c, base::Notifier &n, const QString &estabelecimento)
{
    // A database error is shown and turned into an empty code, the same result as an establishment
    // with no team row.
    try {
        return ibgeDoEstabelecimento(c, estabelecimento);
    } catch (const db::DbError &e) {
        mostrarErroBanco(n, QStringLiteral("Erro ao retornar IBGE/QUEX "), e);
        return {};
    }
}

QString ObterCepCadastrado(db::Connection &c, const QString &cep)
{
    // The mask is removed before the lookup; the result is the stored CEP trimmed, or empty when
    // no row matches.
    return primeiroTexto(c, QStringLiteral("SELECT FIRST 1 CO_CEP FROM S_CEP WHERE CO_CEP = :vCO_CEP"),
                         {{QStringLiteral("vCO_CEP"), RetirarMascaraCep(cep.trimmed())}});
}

std::optional<QString> CepCadastrado(db::Connection &c, const QString &cep)
{
    const QString codigo = RetirarMascaraCep(cep.trimmed());
    // A CEP that is blank after unmasking is never looked up, so nullopt means either blank or
    // unknown.
    if (codigo.isEmpty())
        return std::nullopt;
    // Ordering by IBGE keeps the choice fixed when one CEP has several rows.
    db::Comando s(c, QStringLiteral("SELECT FIRST 1 CO_IBGE FROM S_CEP WHERE CO_CEP = :vCO_CEP ORDER BY CO_IBGE"));
    s->bind(QStringLiteral("vCO_CEP"), codigo);
    s->execute();
    if (!s->next())
        return std::nullopt;
    return s->text(0).trimmed();
}

// The same lookup as CepCadastrado, returning the IBGE code and the UF from that same row.
std::optional<CepEncontrado> LerCep(db::Connection &c, const QString &cep)
{
    const QString codigo = RetirarMascaraCep(cep.trimmed());
    if (codigo.isEmpty())
        return std::nullopt;
    db::Comando s(c,
                  QStringLiteral("SELECT FIRST 1 CO_IBGE, SG_UF FROM S_CEP WHERE CO_CEP = :vCO_CEP ORDER BY CO_IBGE"));
    s->bind(QStringLiteral("vCO_CEP"), codigo);
    s->execute();
    if (!s->next())
        return std::nullopt;
    return CepEncontrado{s->text(0).trimmed(), s->text(1).trimmed()};
}

QString ObterCidDoProcedimento(db::Connection &c, const QString &procedimento, const QString &competenciaRegistro)
{
    // The competência is unformatted before binding. Among the CIDs listed for the procedure that
    // also exist in S_CID, the lowest code is returned.
    return primeiroTexto(c,
                         QStringLiteral("SELECT FIRST 1 C.CD_COD FROM S_PACID P JOIN S_CID C ON C.CD_COD = P.PACID_CID "
                                        "WHERE P.PACID_CMP = :vPACID_CMP AND P.PACID_PA = :vPACID_PA "
                                        "ORDER BY C.CD_COD"),
                         {{QStringLiteral("vPACID_CMP"), DesformatarCompetencia(competenciaRegistro.trimmed())},
                          {QStringLiteral("vPACID_PA"), pa(procedimento)}});
}

bool ExisteNaTabelaCdn(db::Connection &c, const QString &tabela, const QString &item)
{
    // Table and item are both trimmed before the equality test.
    return existe(c, QStringLiteral("SELECT CDN_IT FROM S_CDN WHERE CDN_TB = :vCDN_TB AND CDN_IT = :vCDN_IT"),
                  {{QStringLiteral("vCDN_TB"), tabela.trimmed()}, {QStringLiteral("vCDN_IT"), item.trimmed()}});
}

// --- Descriptions -------------------------------------------------------------

QString ObterNomeMunicipio(db::Connection &c, const QString &codigo)
{
    const QString t = codigo.trimmed();
    // Only six-character codes are looked up: the first two characters bind as CODUF and the last
    // four as CODMUNIC. Any other length gives empty.
    if (t.size() != 6)
        return {};
    return descricao(c, QStringLiteral("SELECT NOME FROM CADMUN WHERE CODUF = :vCODUF AND CODMUNIC = :vCODMUNIC"),
                     {{QStringLiteral("vCODUF"), t.left(2)}, {QStringLiteral("vCODMUNIC"), t.mid(2)}});
}

QString ObterMunicipio(db::Connection &c, const QString &codigo) { return ObterNomeMunicipio(c, codigo); }

QString ObterDescricaoOrigem(db::Connection &c, const QString &codigo, const QString &instrumento)
{
    // The table is chosen by instrument exactly as in ConsistirOrigemPaciente, so the description
    // comes from the table that check reads.
    return descricaoCdn(c, tabelaOrigem(instrumento), codigo);
}

QString ObterDescricaoDestino(db::Connection &c, const QString &codigo, const QString &instrumento)
{
    return descricaoCdn(c, tabelaDestino(instrumento), codigo);
}

QString ObterDescricaoDestino2(db::Connection &c, const QString &codigo, const QString &instrumento)
{
    // Gives the same result as ObterDescricaoDestino.
    return ObterDescricaoDestino(c, codigo, instrumento);
}

QString ObterDescricaoTipoLogradouro(db::Connection &c, const QString &codigo)
{
    return descricaoCdn(c, QStringLiteral("61"), codigo);
}

QString ObterDescricaoServico(db::Connection &c, const QString &servico)
{
    // Matches on the first three characters of a table 05 item; when several items share the
    // service, the lowest item wins.
    return descricao(c,
                     QStringLiteral("SELECT FIRST 1 CDN_DSCR FROM S_CDN WHERE CDN_TB = '05' "
                                    "AND SUBSTRING(CDN_IT FROM 1 FOR 3) = :vSRV ORDER BY CDN_IT"),
                     {{QStringLiteral("vSRV"), servico.trimmed()}});
}

QString ObterDescricaoClassificacao(db::Connection &c, const QString &servico, const QString &classificacao)
{
    // Items of table 06 hold the service in characters 1–3 and the classification in characters
    // 4–6; both must match.
    return descricao(c,
                     QStringLiteral("SELECT FIRST 1 CDN_DSCR FROM S_CDN WHERE CDN_TB = '06' "
                                    "AND SUBSTRING(CDN_IT FROM 1 FOR 3) = :vSRV "
                                    "AND SUBSTRING(CDN_IT FROM 4 FOR 3) = :vCSF ORDER BY CDN_IT"),
                     {{QStringLiteral("vSRV"), servico.trimmed()}, {QStringLiteral("vCSF"), classificacao.trimmed()}});
}

QString ObterDescricaoCdn31(db::Connection &c, const QString &codigo)
{
    // Every item begins with a blank code; that names no nationality.
    if (vazio(codigo))
        return {};
    // STARTING WITH makes this a prefix match: the lowest item that begins with the code supplies
    // the description.
    return descricao(c,
                     QStringLiteral("SELECT FIRST 1 CDN_DSCR FROM S_CDN WHERE CDN_TB = '31' "
                                    "AND CDN_IT STARTING WITH :vCDN_IT ORDER BY CDN_IT"),
                     {{QStringLiteral("vCDN_IT"), codigo.trimmed()}});
}

// clang-format off
QString ObterDescricaoCdn54(db::Connection &c, const QString &codigo) { return descricaoCdn(c, QStringLiteral("54"), codigo); }
QString ObterDescricaoCdn58(db::Connection &c, const QString &codigo) { return descricaoCdn(c, QStringLiteral("58"), codigo); }
// clang-format on
QString ObterDescricaoCbo(db::Connection &c, const QString &cbo) { return descricaoCdn(c, QStringLiteral("50"), cbo); }

QString ObterDescricaoCid(db::Connection &c, const QString &cid)
{
    // A CID may have several validity rows; the one ending latest, then starting latest, gives the
    // description.
    return descricao(c,
                     QStringLiteral("SELECT FIRST 1 CD_DESCR FROM S_CID WHERE CD_COD = :vCD_COD "
                                    "ORDER BY CMP_FIM DESC, CMP_INI DESC"),
                     {{QStringLiteral("vCD_COD"), cid.trimmed()}});
}

QString ObterDescricaoProcedimento(db::Connection &c, const QString &procedimento)
{
    // Any competência may answer: the row with the latest PA_CMP describes the procedure.
    return descricao(c, QStringLiteral("SELECT FIRST 1 PA_DC FROM S_PA WHERE PA_ID = :vPA_ID ORDER BY PA_CMP DESC"),
                     {{QStringLiteral("vPA_ID"), pa(procedimento)}});
}

QString ObterDescricaoTipoEquipe(const QString &tipo)
{
    // Names indexed by type code minus one, 42 entries.
    static const char *const kNomes[] = {
        "ESF - EQUIPE DE SAUDE DA FAMILIA",
        "ESFSB_M1 - ESF COM SAUDE BUCAL - M I",
        "ESFSB_M2 - ESF COM SAUDE BUCAL - M II",
        "EACS - EQUIPE DE AGENTES COMUNITARIOS DE SAUDE",
        "EPEN - EQUIPE DE AT. SAUDE SIST. PENITENCIARIO",
        "ENASF1 - EQUIPE DO NUCLEO DE APOIO A SAUDE DA FAMILIA 1",
        "ENASF2 - EQUIPE DO NUCLEO DE APOIO A SAUDE DA FAMILIA 2",
        "EMSI - EQ MULTIDISC AT BASICA SAUDE INDIGENA",
        "EMSIAL EQ MULTIDISC AT BASICA SAUDE INDIGENA-AMAZONIA LEGAL",
        "EACSSB_M1 - EQ AGENTES COMUNITÁRIOS COM SAUDE BUCAL - MI",
        "EACSSB_M2 - EQ AGENTES COMUNITÁRIOS COM SAUDE BUCAL - MII",
        "ESFR - EQUIPE DE SAUDE DA FAMILIA RIBEIRINHA",
        "ESFRSB_MI - ESF RIBEIRINHA COM SAUDE BUCAL MI",
        "ESFF - EQUIPE DE SAUDE DA FAMILIA FLUVIAL",
        "ESFFSB - ESF FLUVIAL COM SAUDE BUCAL",
        "EAB1 - EQUIPE DE ATENCAO BASICA TIPO I",
        "EAB2 - EQUIPE DE ATENCAO BASICA TIPO II",
        "EAB3 - EQUIPE DE ATENCAO BASICA TIPO III",
        "EAB1SB - EQUIPE DE ATENCAO BASICA TIPO I COM SAUDE BUCAL",
        "EAB2SB - EQUIPE DE ATENCAO BASICA TIPO II COM SAUDE BUCAL",
        "EAB3SB - EQUIPE DE ATENCAO BASICA TIPO III COM SAUDE BUCAL",
        "EMAD - EQUIPE MULTIDISCIPLINAR DE ATENCAO DOMICILIAR",
        "EMAP - EQUIPE MULTIDISCIPLINAR DE APOIO",
        "ESF1 - ESTRATEGIA DE SAUDE DA FAMILIA TIPO I",
        "ESF1SB_M1 - ESF TIPO I COM SAUDE BUCAL MODALIDADE I",
        "ESF1SB_M2 - ESF TIPO I COM SAUDE BUCAL MODALIDADE II",
        "ESF2 - ESTRATEGIA DE SAUDE DA FAMILIA TIPO II",
        "ESF2SB_M1 - ESF TIPO II COM SAUDE BUCAL MODALIDADE I",
        "ESF2SB_M2 - ESF TIPO II COM SAUDE BUCAL MODALIDADE II",
        "ESF3 - ESTRATEGIA DE SAUDE DA FAMILIA TIPO III",
        "ESF3SB_M1 - ESF TIPO III COM SAUDE BUCAL MODALIDADE I",
        "ESF3SB_M2 - ESF TIPO III COM SAUDE BUCAL MODALIDADE II",
        "ESF4 - ESTRATEGIA DE SAUDE DA FAMILIA TIPO IV",
        "ESF4SB_M1 - ESF TIPO IV COM SAUDE BUCAL MODALIDADE I",
        "ESF4SB_M2 - ESF TIPO IV COM SAUDE BUCAL MODALIDADE II",
        "ESFTRANS - ESF TRANSITORIA",
        "ESFTRANSSB_M1 - ESF TRANSITORIA COM SAUDE BUCAL MI",
        "ESFTRANSSB_M2 - ESF TRANSITORIA COM SAUDE BUCAL MII",
        "ESFRSB_MII - ESF RIBEIRINHA COM SAUDE BUCAL MII",
        "eCR MI - EQUIPE DOS CONSULTORIOS NA RUA MODALIDADE I",
        "eCR MII - EQUIPE DOS CONSULTORIOS NA RUA MODALIDADE II",
        "eCR MIII - EQUIPE DOS CONSULTORIOS NA RUA MODALIDADE III",
    };
    bool ok = false;
    const int n = tipo.trimmed().toInt(&ok);
    // The type must parse as a whole number from 1 to the table's size. For example, "3" or "03"
    // gives the third name, while "0", "43" or "A" give empty.
    if (!ok || n < 1 || n > int(std::size(kNomes)))
        return {};
    // fromUtf8 keeps the accented letters that some names carry.
    return QString::fromUtf8(kNomes[n - 1]);
}

// --- Checks -------------------------------------------------------------------

int ConsistirCaraterAtendimento(const QString &codigo)
{
    // The code is padded to two digits, so "1" and "01" both give 0 and every other code gives 25.
    // This check returns a number, not text.
    return CompletarComZeros(2, codigo) == QLatin1String("01") ? 0 : 25;
}

QString ConsistirOrigemPaciente(db::Connection &c, const QString &codigo, const QString &instrumento)
{
    // A code missing from the instrument's origin table gives 71.
    return ExisteNaTabelaCdn(c, tabelaOrigem(instrumento), codigo) ? kPassa : QStringLiteral("71");
}

QString ConsistirDestinoPaciente(db::Connection &c, const QString &codigo, const QString &instrumento)
{
    // A code missing from the instrument's destination table gives 70.
    return ExisteNaTabelaCdn(c, tabelaDestino(instrumento), codigo) ? kPassa : QStringLiteral("70");
}

QString ConsistirTipoLogradouro(db::Connection &c, const QString &codigo, const QString &competenciaMovimento)
{
    // YYYYMM values compare as strings. Movement months up to 201305 skip the check; later ones
    // need the code in table 61, or else 26.
    if (competenciaMovimento.trimmed() <= QLatin1String("201305"))
        return kPassa;
    return ExisteNaTabelaCdn(c, QStringLiteral("61"), codigo) ? kPassa : QStringLiteral("26");
}

QString ConsistirNacionalidade(db::Connection &c, const QString &nacionalidade, const QString &competencia)
{
    // A blank nationality is accepted only for competências up to 201012. Otherwise the code must
    // be in table 31, or else 7.
    if (vazio(nacionalidade) && competencia.trimmed() <= QLatin1String("201012"))
        return kPassa;
    return ExisteNaTabelaCdn(c, QStringLiteral("31"), nacionalidade) ? kPassa : QStringLiteral("7");
}

QString ConsistirEtnia(db::Connection &c, const QString &etnia, const QString &competencia, const QString &racaCor,
                       const QString &nacionalidade)
{
    // For competências from 201010, with race/colour 05 and nationality 010 (both zero-padded),
    // the ethnicity must be in table 58, or else 5.
    if (competencia.trimmed() >= QLatin1String("201010") && CompletarComZeros(2, racaCor) == QLatin1String("05")
        && CompletarComZeros(3, nacionalidade) == QLatin1String("010"))
        return ExisteNaTabelaCdn(c, QStringLiteral("58"), etnia) ? kPassa : QStringLiteral("5");
    // Outside that case, an ethnicity given with a nationality of exactly "010" (trimmed, not
    // padded) gives 5; anything else passes.
    if (!vazio(etnia) && nacionalidade.trimmed() == QLatin1String("010"))
        return QStringLiteral("5");
    return kPassa;
}

QString ConsistirSexoProcedimento(db::Connection &c, const QString &procedimento, const QString &sexo)
{
    // A blank sex fails with 108 before any lookup.
    if (vazio(sexo))
        return QStringLiteral("108");
    // Any competência: the latest row describes the procedure.
    db::Comando s(c, QStringLiteral("SELECT FIRST 1 PA_SEXO FROM S_PA WHERE PA_ID = :vPA_ID ORDER BY PA_CMP DESC"));
    s->bind(QStringLiteral("vPA_ID"), pa(procedimento));
    s->execute();
    // A procedure with no row in any competência gives 1.
    if (!s->next())
        return QStringLiteral("1");
    const QString admitido = s->text(0).trimmed();
    // "A" admits either sex. Otherwise the stored value must equal the record's sex as given,
    // trimmed but not case-folded.
    if (admitido == QLatin1String("A") || admitido == sexo.trimmed())
        return kPassa;
    return QStringLiteral("108");
}

FaixaIdade ObterFaixaIdade(db::Connection &c, const QString &procedimento)
{
    FaixaIdade f;
    db::Comando s(c, QStringLiteral("SELECT FIRST 1 PA_IDADEMN, PA_IDADEMX FROM S_PA WHERE PA_ID = :vPA_ID "
                                    "ORDER BY PA_CMP DESC"));
    s->bind(QStringLiteral("vPA_ID"), pa(procedimento));
    s->execute();
    // encontrado stays false when the procedure has no row; the ages come from the row of its
    // latest competência.
    if (s->next()) {
        f.encontrado = true;
        f.minimo = s->integer(0);
        f.maximo = s->integer(1);
    }
    return f;
}

QString ConsistirIdadeFaixa(const FaixaIdade &faixa, int idade)
{
    if (!faixa.encontrado)
        return QStringLiteral("1");
    // 999 for both bounds admits any age. Otherwise the age must lie in the inclusive range: e.g.
    // a minimum of 18 and maximum of 60 pass ages 18 to 60 and give 109 for 17. A missing
    // procedure gives 1.
    if ((faixa.minimo <= idade && idade <= faixa.maximo) || (faixa.minimo == 999 && faixa.maximo == 999))
        return kPassa;
    return QStringLiteral("109");
}

QString ConsistirIdadeProcedimento(db::Connection &c, int idade, const QString &procedimento)
{
    // A blank procedure passes without a lookup.
    if (vazio(procedimento))
        return kPassa;
    return ConsistirIdadeFaixa(ObterFaixaIdade(c, procedimento), idade);
}

QString ConsistirDocumentoProcedimento(db::Connection &c, const QString &instrumento, const QString &procedimento,
                                       const QString &competenciaMovimento)
{
    // A blank procedure gives 1, and so does an instrument other than AD or PSI.
    if (vazio(procedimento))
        return QStringLiteral("1");
    const QString i = instrumento.trimmed();
    QString documentos;
    // The accepted PA_DOC values are fixed literals per instrument, spliced into the IN list; only
    // the competência and the procedure are bound.
    if (i == QLatin1String("AD"))
        documentos = QStringLiteral("'5','6','7','8','9','C','E'");
    else if (i == QLatin1String("PSI"))
        documentos = QStringLiteral("'A'");
    else
        return QStringLiteral("1");
    db::Comando s(c,
                  QStringLiteral("SELECT PA_ID FROM S_PA WHERE PA_CMP = :vPA_CMP AND PA_ID = :vPA_ID AND PA_DOC IN (")
                      + documentos + u')');
    // A kit may not be imported yet for the new month: the month before counts too.
    const QString mvm = competenciaMovimento.trimmed();
    // The statement is prepared once and run for the movement month, then for the month before;
    // close() ends the previous cursor before the next bind.
    for (const QString &cmp : {mvm, SomarMesesCompetencia(mvm, -1)}) {
        s->bind({{QStringLiteral("vPA_CMP"), cmp}, {QStringLiteral("vPA_ID"), pa(procedimento)}});
        s->execute();
        if (s->next())
            return kPassa;
        s->close();
    }
    return QStringLiteral("1");
}

QString ConsistirCboProcedimento(db::Connection &c, const QString &cbo, const QString &procedimento,
                                 const QString &competencia)
{
    // The occupation, cut to six characters, must exist in table 50 (else 093) before
    // compatibility is tested (else 099).
    if (!ExisteNaTabelaCdn(c, QStringLiteral("50"), cbo.trimmed().left(6)))
        return QStringLiteral("093");
    return ProcedimentoCompativelCbo(c, cbo, pa(procedimento), competencia) ? kPassa : QStringLiteral("099");
}

bool ProcedimentoCompativelCbo(db::Connection &c, const QString &cbo, const QString &procedimento,
                               const QString &competencia)
{
    const QString cmp = competencia.trimmed();
    // Competências that are blank or up to 200808 accept any pairing without a lookup.
    if (cmp.isEmpty() || cmp <= QLatin1String("200808"))
        return true;
    const QString id = pa(procedimento), ocupacao = cbo.trimmed();
    // The procedure parameter is shared by all three S_PACBO queries.
    const db::Param pPa(QStringLiteral("vPACBO_PA"), id);
    // A procedure without an occupation list admits every occupation.
    if (!existe(c, QStringLiteral("SELECT FIRST 1 PACBO_CBO FROM S_PACBO WHERE PACBO_PA = :vPACBO_PA"), {pPa}))
        return true;
    // An exact match listed in any competência admits the occupation.
    if (existe(c,
               QStringLiteral("SELECT FIRST 1 PACBO_CBO FROM S_PACBO WHERE PACBO_PA = :vPACBO_PA "
                              "AND PACBO_CBO = :vPACBO_CBO"),
               {pPa, {QStringLiteral("vPACBO_CBO"), ocupacao}}))
        return true;
    db::Comando s(c, QStringLiteral("SELECT PA_CPX FROM S_PA WHERE PA_CMP = :vPA_CMP AND PA_ID = :vPA_ID"));
    s->bind({{QStringLiteral("vPA_CMP"), cmp}, {QStringLiteral("vPA_ID"), id}});
    s->execute();
    // Beyond the exact list, the procedure must have a row for this competência; without one the
    // pairing is rejected.
    if (!s->next())
        return false;
    // Procedures of complexity 2 admit the whole occupation family (first four digits).
    if (s->text(0).trimmed() == QLatin1String("2") && cmp >= QLatin1String("201306"))
        return existe(c,
                      QStringLiteral("SELECT FIRST 1 PACBO_CBO FROM S_PACBO WHERE PACBO_CMP = :vPACBO_CMP "
                                     "AND PACBO_PA = :vPACBO_PA AND PACBO_CBO STARTING WITH :vFAMILIA"),
                      {{QStringLiteral("vPACBO_CMP"), cmp}, pPa, {QStringLiteral("vFAMILIA"), ocupacao.left(4)}});
    // Any other complexity, or a competência before 201306, rejects the occupation.
    return false;
}

QString ConsistirCid(db::Connection &c, const QString &cid, const QString &competencia, const QString &procedimento,
                     const QString &sexo, bool topografico)
{
    QString codigo = cid.trimmed();
    // "0000" and "1111" count as no CID, so they fail with 43 just like a blank.
    if (codigo == QLatin1String("0000") || codigo == QLatin1String("1111"))
        codigo.clear();
    if (codigo.isEmpty())
        return QStringLiteral("43");
    const QString cmp = competencia.trimmed();

    const QList<db::Param> doProcedimento{{QStringLiteral("vPACID_CMP"), cmp},
                                          {QStringLiteral("vPACID_PA"), pa(procedimento)}};
    QList<db::Param> comCid = doProcedimento;
    comCid.append({QStringLiteral("vPACID_CID"), codigo});
    // Both existence tests share this text; the first one appends the CID equality. 9q follows
    // only when the procedure has a list and this CID is not on it.
    const QString lista = QStringLiteral("SELECT FIRST 1 PACID_CID FROM S_PACID WHERE PACID_CMP = :vPACID_CMP "
                                         "AND PACID_PA = :vPACID_PA");
    // A procedure with no CID list admits any CID.
    if (!existe(c, lista + QStringLiteral(" AND PACID_CID = :vPACID_CID"), comCid) && existe(c, lista, doProcedimento))
        return QStringLiteral("9q");

    // The CID needs a validity row covering the competência (CMP_INI <= C <= CMP_FIM), the latest
    // start winning; without one the result is 9q.
    db::Comando s(c, QStringLiteral("SELECT FIRST 1 RESTRSEXO, CAMPOS_RAD FROM S_CID WHERE CD_COD = :vCD_COD "
                                    "AND CMP_INI <= :vCMP AND CMP_FIM >= :vCMP ORDER BY CMP_INI DESC"));
    s->bind({{QStringLiteral("vCD_COD"), codigo}, {QStringLiteral("vCMP"), cmp}});
    s->execute();
    if (!s->next())
        return QStringLiteral("9q");
    // Only for topographic use up to 201104: CAMPOS_RAD must parse as a positive integer, or else
    // 190.
    if (topografico && cmp <= QLatin1String("201104")) {
        bool ok = false;
        const int campos = s->text(1).trimmed().toInt(&ok);
        if (!ok || campos <= 0)
            return QStringLiteral("190");
    }
    // The sex is upper-cased here. Restriction 1 with F gives 4b and restriction 3 with M gives
    // 4c; every other pairing passes.
    const QString restricao = s->text(0).trimmed(), sx = sexo.trimmed().toUpper();
    if (restricao == QLatin1String("1") && sx == QLatin1String("F"))
        return QStringLiteral("4b");
    if (restricao == QLatin1String("3") && sx == QLatin1String("M"))
        return QStringLiteral("4c");
    return kPassa;
}

LimiteProcedimento ObterLimiteProcedimento(db::Connection &c, const QString &procedimento, const QString &competencia)
{
    LimiteProcedimento out;
    db::Comando s(c,
                  QStringLiteral("SELECT PA_CCMANAL, PA_QTDMAX FROM S_PA WHERE PA_CMP = :vPA_CMP AND PA_ID = :vPA_ID"));
    s->bind({{QStringLiteral("vPA_CMP"), competencia.trimmed()}, {QStringLiteral("vPA_ID"), pa(procedimento)}});
    s->execute();
    // diasAlternados is set when PA_CCMANAL is C2 and maximo comes from PA_QTDMAX; nothing is set
    // when the procedure has no row for the competência.
    if (s->next()) {
        out.encontrado = true;
        out.diasAlternados = s->text(0).trimmed() == QLatin1String("C2");
        out.maximo = s->integer(1);
    }
    return out;
}

QString ConsistirQuantidadeLimite(const LimiteProcedimento &limite, const QString &competencia,
                                  const PeriodoAtendimento &periodo, int quantidade)
{
    // A zero quantity fails with 121 before any limit is looked at; a procedure without a row then
    // passes.
    if (quantidade == 0)
        return QStringLiteral("121");
    if (!limite.encontrado)
        return kPassa;
    // Alternate-day procedures are held to ContarDiasAlternados instead of PA_QTDMAX: e.g. 14
    // sessions where that count is 13 give 092.
    if (limite.diasAlternados)
        return quantidade > ContarDiasAlternados(competencia.trimmed(), periodo) ? QStringLiteral("092") : kPassa;
    return limite.maximo != 0 && quantidade > limite.maximo ? QStringLiteral("092") : kPassa;  // 0: no limit
}

QString ConsistirQuantidade(db::Connection &c, const QString &principal, const QString &secundario,
                            const QString &competencia, const PeriodoAtendimento &periodo, int quantidade)
{
    if (quantidade == 0)
        return QStringLiteral("121");
    const QString cmp = competencia.trimmed();
    // A secondary procedure that differs from the principal is first held to the pair's limit for
    // treatment 01 in S_PAPA, then to its own limit.
    if (pa(principal) != pa(secundario)) {
        db::Comando s(c,
                      QStringLiteral("SELECT PAPA_QTMAX FROM S_PAPA WHERE PAPA_CMP = :vPAPA_CMP AND PAPA_TRAT = '01' "
                                     "AND PAPA_PRINC = :vPAPA_PRINC AND PAPA_SECUN = :vPAPA_SECUN"));
        s->bind({{QStringLiteral("vPAPA_CMP"), cmp},
                 {QStringLiteral("vPAPA_PRINC"), pa(principal)},
                 {QStringLiteral("vPAPA_SECUN"), pa(secundario)}});
        s->execute();
        if (s->next()) {
            // The limit is stored as text and parsed here; a value that fails to parse becomes 0
            // and, like 0, sets no limit.
            const int limite = s->text(0).trimmed().toInt();
            if (limite != 0 && quantidade > limite)
                return QStringLiteral("092");
        }
    }
    return ConsistirQuantidadeLimite(ObterLimiteProcedimento(c, secundario, cmp), cmp, periodo, quantidade);
}

// Counts the days of the care that fall in the competência month (YYYYMM) and returns the larger
// of the Monday/Wednesday/Friday and Tuesday/Thursday/Saturday counts. Sundays never count.
int ContarDiasAlternados(const QString &competencia, const PeriodoAtendimento &periodo)
{
    const QString cmp = competencia.trimmed();
    const QDate inicio = lerDataPeriodo(periodo.inicio);
    const QDate primeiroDoMes = LerDataAnoMesDia(cmp + QStringLiteral("01"));
    // An unreadable start or competência gives 0, and under ConsistirQuantidadeLimite any positive
    // quantity then exceeds the limit.
    if (!inicio.isValid() || !primeiroDoMes.isValid())
        return 0;
    const QDate ultimoDoMes(primeiroDoMes.year(), primeiroDoMes.month(), UltimoDiaDoMes(primeiroDoMes));
    const QString mesInicio = inicio.toString(QStringLiteral("yyyyMM"));

    QDate de, ate;
    if (mesInicio == cmp) {
        // Started this month: the end date is not consulted.
        de = inicio;
        ate = ultimoDoMes;
    } else if (cmp < mesInicio) {
        // A care that starts after the competência has no days in it.
        return 0;
    } else {
        // Started earlier: the whole month, cut at the end date when it falls
        // inside it; an open care (no end date) runs to the month's end.
        de = primeiroDoMes;
        ate = ultimoDoMes;
        const QDate fim = lerDataPeriodo(periodo.fim);
        if (fim.isValid()) {
            // An end date before the month gives 0; an end inside the month cuts the range there.
            if (fim < primeiroDoMes)
                return 0;
            if (fim < ultimoDoMes)
                ate = fim;
        }
    }

    int segQuaSex = 0, terQuiSab = 0;
    // For example, take a 30-day month that begins on a Monday and is counted whole. Four full
    // weeks give 12 of each group, then day 29 (Monday) and day 30 (Tuesday) add one to each, so
    // the result is 13.
    for (QDate d = de; d <= ate; d = d.addDays(1)) {
        switch (d.dayOfWeek()) {
        case Qt::Monday:
        case Qt::Wednesday:
        case Qt::Friday: ++segQuaSex; break;
        case Qt::Tuesday:
        case Qt::Thursday:
        case Qt::Saturday: ++terQuiSab; break;
        default: break;
        }
    }
    return qMax(segQuaSex, terQuiSab);
}

QString VerificarServicoClassificacao(db::Connection &c, const QString &instrumento, const QString &competencia,
                                      const QString &servico, const QString &classificacao,
                                      const QString &competenciaMovimento)
{
    const QString cmp = competencia.trimmed();
    // Records whose competência falls more than three months before the movement month are not
    // checked and get empty.
    if (cmp < SomarMesesCompetencia(competenciaMovimento.trimmed(), -3))
        return {};
    QString sql = QStringLiteral("SELECT FIRST 1 PASRV_PA FROM S_PASRV WHERE PASRV_CMP = :vPASRV_CMP "
                                 "AND PASRV_SRV = :vPASRV_SRV AND ");
    QList<db::Param> params{{QStringLiteral("vPASRV_CMP"), cmp}, {QStringLiteral("vPASRV_SRV"), servico.trimmed()}};
    // For AD the classification given is ignored: classification 003 or 004 of the service will
    // do.
    if (instrumento.trimmed() == QLatin1String("AD")) {
        sql += QStringLiteral("PASRV_CSF IN ('003', '004')");
    } else {
        sql += QStringLiteral("PASRV_CSF = :vPASRV_CSF");
        params.append({QStringLiteral("vPASRV_CSF"), classificacao.trimmed()});
    }
    // Empty when a matching row exists and kPassa when none does; ConsistirServicoClassificacao
    // reads any non-empty result as failure.
    return existe(c, sql, params) ? QString() : kPassa;
}

QString ConsistirServicoClassificacao(db::Connection &c, const QString &instrumento, const QString &competencia,
                                      const QString &procedimento, const QString &servico, const QString &classificacao,
                                      const QString &competenciaMovimento)
{
    Q_UNUSED(procedimento);
    // Empty means passed here. An instrument with no expected service is not checked, a different
    // service gives 1, and a service/classification missing from S_PASRV gives 1.
    const QString esperado = ObterServicoDoInstrumento(instrumento);
    if (esperado.isEmpty())
        return {};
    if (servico.trimmed() != esperado)
        return QStringLiteral("1");
    if (!VerificarServicoClassificacao(c, instrumento, competencia, servico, classificacao, competenciaMovimento)
             .isEmpty())
        return QStringLiteral("1");
    return {};
}

FaixasAutorizacao LerFaixasAutorizacao(db::Connection &c)
{
    FaixasAutorizacao out;
    // Rows with a null bound are left out. Raw texts are padded to 12 so that comparing in memory
    // matches the engine's CHAR comparison.
    db::Comando s(
        c, QStringLiteral("SELECT FX_INI, FX_FIM FROM S_FXJAVU WHERE FX_INI IS NOT NULL AND FX_FIM IS NOT NULL"));
    s->execute();
    QList<std::pair<QString, QString>> lidas;
    while (s->next())
        lidas.append({comoChar(s->rawText(0), 12), comoChar(s->rawText(1), 12)});
    // Sorting by start lets NumeroEmFaixa binary-search. Each maiorFim entry is the largest end
    // among the ranges up to and including its position, so nested or overlapping ranges stay
    // covered.
    std::sort(lidas.begin(), lidas.end());
    QString maior;
    for (const auto &[inicio, fim] : lidas) {
        maior = qMax(maior, fim);
        out.inicios << inicio;
        out.maiorFim << maior;
    }
    return out;
}

bool NumeroEmFaixa(const FaixasAutorizacao &faixas, const QString &numero)
{
    // Some range starting at or before the number reaches it.
    const QString n = comoChar(numero.trimmed().left(12), 12);
    // upper_bound counts the ranges that start at or before n, and the number is covered when the
    // farthest end among them reaches it. With equal-width codes, starts 10 and 15 with ends 20
    // and 18 give maiorFim 20, 20. Then 19 finds two starts and 20 >= 19, so it is covered; 25 is
    // not.
    const auto fim = std::upper_bound(faixas.inicios.cbegin(), faixas.inicios.cend(), n);
    const qsizetype i = fim - faixas.inicios.cbegin();
    return i > 0 && faixas.maiorFim[i - 1] >= n;
}

bool NumeroAutorizacaoEmFaixa(db::Connection &c, const QString &numero)
{
    // The query form of the same test, one query per number; the number is cut to 12 characters
    // but not padded.
    return existe(c,
                  QStringLiteral("SELECT FIRST 1 FX_INI FROM S_FXJAVU WHERE FX_INI <= :vFAIXA AND FX_FIM >= :vFAIXA"),
                  {{QStringLiteral("vFAIXA"), numero.trimmed().left(12)}});
}

bool NumeroAutorizacaoUtilizado(db::Connection &c, const QString &numero, const ChaveAtendimento &registro)
{
    // Taken by another attendance: any competência of the record being edited
    // is the same attendance. IS NOT TRUE keeps rows whose CPF column is null.
    QList<db::Param> params{{QStringLiteral("vNO_AUTORIZACAO"), numero.trimmed()},
                            {QStringLiteral("vCO_QUEX"), CompletarComZeros(7, registro.estabelecimento)},
                            {QStringLiteral("vDT_INICIO"), DataParaAnoMesDia(registro.inicio.trimmed())}};
    // CondicaoPaciente builds the patient test from the key's CNS and CPF; params is passed to it
    // along with the key.
    const QString mesmoPaciente = CondicaoPaciente(registro.cns, registro.cpf, params);
    // Only PSI rows count. A row with the same patient, establishment and start is the record's
    // own attendance and is skipped; any other row holding the number marks it as used.
    return existe(c,
                  QStringLiteral("SELECT FIRST 1 NU_ATENDIMENTO FROM S_QOX_AD WHERE TP_INSTRUMENTO = 'PSI' "
                                 "AND NO_AUTORIZACAO = :vNO_AUTORIZACAO AND (")
                      + mesmoPaciente
                      + QStringLiteral(" AND CO_QUEX_EXECUTANTE = :vCO_QUEX AND DT_INICIO = :vDT_INICIO) IS NOT TRUE"),
                  params);
}

QString VerificarNumeroAutorizacao(db::Connection &c, const QString &numero, const ChaveAtendimento &registro)
{
    // kPassa when the number lies in an authorization range or is already used by another
    // attendance; empty otherwise.
    return NumeroAutorizacaoEmFaixa(c, numero) || NumeroAutorizacaoUtilizado(c, numero, registro) ? kPassa : QString();
}

QString CompatibilidadeAcoesPsi(const QString &procedimento, const QString &tipo, const QStringList &outras,
                                const std::function<bool(const QString &, const QString &)> &listado)
{
    // For type 01, every other action must be listed as a pair with this one as principal, or else
    // 1. For 98 the result is 2 when a pair is listed only the other way round, e.g. (B, A) listed
    // but (A, B) not when checking A against B.
    const QString trat = CompletarComZeros(2, tipo);
    const QString p = pa(procedimento);
    for (const QString &outra : outras) {
        const QString q = pa(outra);
        if (trat == QLatin1String("01") && !listado(p, q))
            return QStringLiteral("1");
        if (trat == QLatin1String("98") && !listado(p, q) && listado(q, p))
            return QStringLiteral("2");
    }
    return kPassa;
}

bool ParDeAcoesListado(db::Connection &c, const QString &competencia, const QString &tipo, const QString &principal,
                       const QString &secundario)
{
    // Prepared anew on each call, so each pair tested costs one query: one per other action for
    // type 01, up to two for type 98.
    db::Comando par(c, QStringLiteral("SELECT PAPA_PRINC FROM S_PAPA WHERE PAPA_CMP = :vPAPA_CMP "
                                      "AND PAPA_TRAT = :vPAPA_TRAT AND PAPA_PRINC = :vPAPA_PRINC "
                                      "AND PAPA_SECUN = :vPAPA_SECUN"));
    par->bind({{QStringLiteral("vPAPA_CMP"), DesformatarCompetencia(competencia.trimmed())},
               {QStringLiteral("vPAPA_TRAT"), CompletarComZeros(2, tipo)},
               {QStringLiteral("vPAPA_PRINC"), pa(principal)},
               {QStringLiteral("vPAPA_SECUN"), pa(secundario)}});
    par->execute();
    return par->next();
}

QString VerificarCompatibilidadeAcoesPsi(db::Connection &c, base::Notifier &n, const QString &competencia,
                                         const QString &procedimento, const QString &tipo,
                                         const ChaveAtendimento &registro)
{
    const QString trat = CompletarComZeros(2, tipo);
    // Only types 01 and 98 are checked; every other type passes without reading the record.
    if (trat != QLatin1String("01") && trat != QLatin1String("98"))
        return kPassa;
    try {
        ChaveAtendimento chave = registro;
        // The record's key with its instrument forced to PSI selects its PSI actions. params
        // already holds the action code when it goes to CondicaoChave, and is bound afterwards.
        chave.instrumento = QStringLiteral("PSI");
        QList<db::Param> params{{QStringLiteral("vCO_ACAO"), procedimento.trimmed()}};
        db::Comando acoes(c, QStringLiteral("SELECT CO_ACAO FROM S_QOX_AD_ACOES WHERE ")
                                 + CondicaoChave(chave, TabelaAtendimento::Acoes, params)
                                 + QStringLiteral(" AND CO_ACAO <> :vCO_ACAO ORDER BY CO_ACAO"));
        acoes->bind(params);
        acoes->execute();
        QStringList outras;
        while (acoes->next())
            outras << acoes->text(0);
        return CompatibilidadeAcoesPsi(procedimento, trat, outras, [&](const QString &p, const QString &q) {
            return ParDeAcoesListado(c, competencia, trat, p, q);
        });
    } catch (const db::DbError &e) {
        // A database error is shown and reported as code 1, so a record that cannot be read fails
        // instead of passing.
        mostrarErroBanco(n, QStringLiteral("Erro ao verificar compatibilidade  "), e);
        return QStringLiteral("1");
    }
}

// --- Health teams -------------------------------------------------------------

namespace {

// The teams ObterEquipe tries for the consulta, in the order it tries them;
// with `todas`, whatever their code (the code columns read too).
QList<EquipeDoEstabelecimento> listarEquipes(db::Connection &c, const ConsultaEquipe &consulta, bool todas)
{
    QList<EquipeDoEstabelecimento> out;
    const QString cmpRegistro = DesformatarCompetencia(consulta.competenciaRegistro.trimmed());
    // A record competência that DesformatarCompetencia leaves empty yields no teams.
    if (cmpRegistro.isEmpty())
        return out;

    // The lower bound is one month before the record's competência; the establishment is bound
    // zero-padded to seven digits.
    QList<db::Param> params{{QStringLiteral("vESF_CMP"), SomarMesesCompetencia(cmpRegistro, -1)},
                            {QStringLiteral("vESF_QUEX"), CompletarComZeros(7, consulta.estabelecimento)}};
    QString sql = QStringLiteral(
        "SELECT ESF_NOME, ESF_TIPO, ESF_DT_VIGENCIA_INICIAL, ESF_DT_VIGENCIA_FINAL, ESF_AREA, ESF_SEQ, CO_INE "
        "FROM S_EQESF WHERE ESF_DT_VIGENCIA_INICIAL IS NOT NULL AND ESF_DT_VIGENCIA_FINAL IS NOT NULL "
        // Never the competência's index: nearly every row is recent.
        "AND ESF_CMP || '' >= :vESF_CMP AND ");
    // With todas, no code filter is added. Before 201508 the team is identified by area (4 digits)
    // and sequence (8), from then on by INE (10), each zero-padded.
    if (todas) {
    } else if (consulta.competencia.trimmed() < QLatin1String("201508")) {
        sql += QStringLiteral("ESF_AREA = :vESF_AREA AND ESF_SEQ = :vESF_SEQ AND ");
        params.append({QStringLiteral("vESF_AREA"), CompletarComZeros(4, consulta.area)});
        params.append({QStringLiteral("vESF_SEQ"), CompletarComZeros(8, consulta.sequencia)});
    } else {
        sql += QStringLiteral("CO_INE = :vCO_INE AND ");
        params.append({QStringLiteral("vCO_INE"), CompletarComZeros(10, consulta.ine)});
    }
    // A home-care team must be the establishment's own; support teams serve
    // the whole municipality. The types sort in the order they are tried.
    const QString ibge = ibgeDoEstabelecimento(c, consulta.estabelecimento);
    // Without a municipality, only type 22 teams registered to the establishment itself can match.
    if (ibge.isEmpty()) {
        sql += QStringLiteral("ESF_TIPO = '22' AND ESF_QUEX = :vESF_QUEX");
    } else {
        // One equality per type, so each branch uses both columns of its index.
        sql += QStringLiteral(
            "((ESF_TIPO = '22' AND ESF_QUEX = :vESF_QUEX) OR (ESF_TIPO = '23' AND ESF_IBGE = :vESF_IBGE) "
            "OR (ESF_TIPO = '46' AND ESF_IBGE = :vESF_IBGE) OR (ESF_TIPO = '47' AND ESF_IBGE = :vESF_IBGE))");
        params.append({QStringLiteral("vESF_IBGE"), ibge});
    }
    // Within a type, the latest import not after the record's competência;
    // failing that, the nearest later one.
    sql += QStringLiteral(" ORDER BY ESF_TIPO, CASE WHEN ESF_CMP <= :vCMP_REGISTRO THEN 0 ELSE 1 END, "
                          "CASE WHEN ESF_CMP <= :vCMP_REGISTRO THEN ESF_CMP END DESC, ESF_CMP, ESF_QUEX, ESF_SEQ");
    // For record competência C, rows from C-1 onward are admitted, and within a type they come as
    // C, C-1, then C+1, C+2 ascending.
    params.append({QStringLiteral("vCMP_REGISTRO"), cmpRegistro});

    db::Comando s(c, sql);
    s->bind(params);
    s->execute();
    while (s->next()) {
        EquipeDoEstabelecimento e;
        e.nome = s->text(0).trimmed().toUpper();
        e.tipo = s->text(1).trimmed();
        // Validity dates keep their raw text; EscolherEquipe pads them to 8 before comparing.
        e.vigenciaInicial = s->rawText(2);
        e.vigenciaFinal = s->rawText(3);
        e.area = s->text(4);
        e.sequencia = s->text(5);
        e.ine = s->text(6);
        out.append(e);
    }
    return out;
}

// A code as its CHAR column compares it: trailing blanks do not count.
bool mesmoCodigo(const QString &guardado, const QString &procurado)
{
    qsizetype a = guardado.size(), b = procurado.size();
    while (a > 0 && guardado.at(a - 1) == u' ')
        --a;
    while (b > 0 && procurado.at(b - 1) == u' ')
        --b;
    // E.g. "0012  " and "0012" are the same code, while leading blanks still count.
    return QStringView(guardado).left(a) == QStringView(procurado).left(b);
}

}  // namespace

// Candidates in the query's order, already filtered by the consulta's code; ObterEquipe takes the
// first one whose validity covers the date.
QList<EquipeCandidata> ListarEquipesCandidatas(db::Connection &c, const ConsultaEquipe &consulta)
{
    QList<EquipeCandidata> out;
    for (const EquipeDoEstabelecimento &e : listarEquipes(c, consulta, false))
        out.append(e);
    return out;
}

QList<EquipeDoEstabelecimento> ListarEquipesDoEstabelecimento(db::Connection &c, const ConsultaEquipe &consulta)
{
    // Every team the establishment's query reaches, whatever its code, so that
    // FiltrarEquipesCandidatas can pick per consulta in memory.
    return listarEquipes(c, consulta, true);
}

QList<EquipeCandidata> FiltrarEquipesCandidatas(const QList<EquipeDoEstabelecimento> &equipes,
                                                const ConsultaEquipe &consulta)
{
    QList<EquipeCandidata> out;
    // Applies in memory the same code test that listarEquipes adds without todas: the same 201508
    // cut-off and the same zero-padding, compared through mesmoCodigo. The list's order is kept.
    const bool porArea = consulta.competencia.trimmed() < QLatin1String("201508");
    const QString area = CompletarComZeros(4, consulta.area), sequencia = CompletarComZeros(8, consulta.sequencia),
                  ine = CompletarComZeros(10, consulta.ine);
    for (const EquipeDoEstabelecimento &e : equipes) {
        const bool dela =
            porArea ? mesmoCodigo(e.area, area) && mesmoCodigo(e.sequencia, sequencia) : mesmoCodigo(e.ine, ine);
        if (dela)
            out.append(e);
    }
    return out;
}

EquipeEncontrada EscolherEquipe(const QList<EquipeCandidata> &candidatas, const QString &dataRealizacao)
{
    // DataParaAnoMesDia gives the YYYYMMDD form; padding both sides to 8 compares them as CHAR
    // columns would.
    const QString data = comoChar(DataParaAnoMesDia(dataRealizacao.trimmed()), 8);
    EquipeEncontrada out;
    // The first candidate whose inclusive validity range holds the date wins, so the query's order
    // by type and competência decides between overlapping teams. When none matches, encontrada
    // stays false.
    for (const EquipeCandidata &e : candidatas) {
        if (comoChar(e.vigenciaInicial, 8) <= data && comoChar(e.vigenciaFinal, 8) >= data) {
            out.encontrada = true;
            out.nome = e.nome;
            out.tipo = e.tipo;
            break;
        }
    }
    return out;
}

EquipeEncontrada ObterEquipe(db::Connection &c, const ConsultaEquipe &consulta)
{
    // Queries and chooses in one step. A caller holding ListarEquipesDoEstabelecimento's rows can
    // instead use FiltrarEquipesCandidatas followed by EscolherEquipe.
    return EscolherEquipe(ListarEquipesCandidatas(c, consulta), consulta.dataRealizacao);
}

}  // namespace domain
