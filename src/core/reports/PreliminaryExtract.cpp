/*
 * Writes the preliminary extract of AD care records with their actions, one file per processing
 * month, as delimited text or as a spreadsheet. GerarPrevia checks the folder and lists the months
 * the filter covers. It then requires a six-digit municipality code for the file names and asks
 * before replacing files that exist. It streams one joined query ordered by month and opens a
 * Saida at each new month. The previous Saida is finished, checked and put in place before the
 * next opens. valores turns each row into the 25 output values, with descriptions from one
 * Descricoes cache.
 */
#include "core/reports/PreliminaryExtract.h"

#include "core/app/Control.h"
#include "core/db/Error.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"
#include "core/reports/AttendanceSql.h"
#include "core/reports/DelimitedText.h"
#include "core/reports/ErrorReport.h"
#include "core/reports/Spreadsheet.h"

#include <QDir>
#include <QFileInfo>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace reports {

namespace {

// Gives the position of each selected column in kSelect. Row values are read by these indices, and
// cTotal is their count.
enum Col {
    cMovimento,
    cCns,
    cNascimento,
    cSexo,
    cMunicipio,
    cInicio,
    cFim,
    cRealizacao,
    cQuex,
    cAcao,
    cQuantidade,
    cCbo,
    cEquipe,
    cIne,
    cCidAcao,
    cCausas,
    cOrigem,
    cDestino,
    cCompetencia,
    cTotal
};
const char *const kSelect[] = {"H.DT_MOVIMENTO",
                               "H.CO_CNS_PACIENTE",
                               "H.DT_NASC",
                               "H.SG_SEXO",
                               "H.CO_MUNICIPIO",
                               "H.DT_INICIO",
                               "H.DT_FIM",
                               "A.DT_REALIZACAO",
                               "H.CO_QUEX_EXECUTANTE",
                               "A.CO_ACAO",
                               "A.NO_QUANTIDADE",
                               "A.CO_CBO",
                               "A.CO_EQUIPE",
                               "A.CO_INE",
                               "A.CO_CID_PRINCIPAL",
                               "H.CO_CID_CAUSAS",
                               "H.CO_ORIGEM_PACIENTE",
                               "H.CO_DESTINO_PACIENTE",
                               "H.DT_COMPETENCIA"};
// A column added to one list but not the other fails to compile.
static_assert(std::size(kSelect) == cTotal);

QString condicoes(const FiltroPrevia &f, QList<db::Param> &p)
{
    // Errors and earlier exports do not limit the rows.
    QString w = QStringLiteral(" WHERE H.TP_INSTRUMENTO = 'AD'");
    // A chosen month filters DT_MOVIMENTO exactly. Without one, the rows from the month
    // SomarMesesCompetencia gives for six before f.movimento onwards are taken.
    AcrescentarFiltro(w, p, f.quex, QStringLiteral("H.CO_QUEX_EXECUTANTE = :QUEX"), QStringLiteral("QUEX"), 7);
    if (!f.competencia.isEmpty()) {
        AcrescentarFiltro(w, p, f.competencia, QStringLiteral("H.DT_MOVIMENTO = :MES"), QStringLiteral("MES"), 6);
    } else {
        w += QStringLiteral(" AND H.DT_MOVIMENTO >= :MES");
        p << db::Param(QStringLiteral("MES"), domain::SomarMesesCompetencia(f.movimento, -6));
    }
    return w;
}

// An inner join, so a record without actions yields no row.
const QString kJuncao = QStringLiteral(" FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A ON ");

QString sqlPrevia(const FiltroPrevia &f, QList<db::Param> &p)
{
    QStringList cols;
    for (const char *c : kSelect)
        cols << QString::fromLatin1(c);
    // DT_MOVIMENTO leads the order so each month's rows are contiguous. GerarPrevia closes a
    // month's file at the first row of another month, and a month appearing twice would open its
    // name again and replace the file. The row keys at the end settle ties the same way on every
    // run.
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + kJuncao + JuncaoAcoes() + condicoes(f, p)
           + QStringLiteral(" ORDER BY H.DT_MOVIMENTO, H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE,"
                            " H.CO_CPF_PACIENTE, H.DT_INICIO, A.DT_REALIZACAO, A.CO_ACAO, A.CO_CNS_MEDICO, A.CO_CBO,"
                            " H.NU_ATENDIMENTO, H.RDB$DB_KEY, A.RDB$DB_KEY");
}

// The processing months the selection holds, in order.
QStringList mesesDaSelecao(db::Connection &c, const FiltroPrevia &f)
{
    QList<db::Param> p;
    // EXISTS applies the join sqlPrevia uses, so only months that will yield rows, and so files,
    // are listed and checked for existing files.
    db::Statement s(c, QStringLiteral("SELECT DISTINCT H.DT_MOVIMENTO FROM S_QOX_AD H") + condicoes(f, p)
                           + QStringLiteral(" AND EXISTS (SELECT 1 FROM S_QOX_AD_ACOES A WHERE ") + JuncaoAcoes()
                           + QStringLiteral(") ORDER BY 1"));
    s.bind(p);
    s.execute();
    QStringList out;
    while (s.next())
        out << s.text(0).trimmed();
    return out;
}

// Spreadsheet number formats for single columns; an empty entry in kFormatos passes no format.
const QString kFmtCns = QStringLiteral("0000000000000_);(0000000000000)");
const QString kFmtData = QStringLiteral("dd/mm/yyyy");
const QString kFmtRealizacao = QStringLiteral("dd/mm/yyyy_);(dd/mm/yyyy)");

// Text that is not a valid yyyyMMdd date gives a null QDate.
QDate dataGravada(const QString &s) { return QDate::fromString(s.trimmed(), QStringLiteral("yyyyMMdd")); }

// An end date as "DD/MM/YYYY" when it is a real day, else empty.
QString fimDiaMesAno(const QString &fim)
{
    // Example: "20230231" has eight characters but names no real day, so the end date is left
    // empty, while "20230228" gives "28/02/2023". Other lengths go to DataParaDiaMesAno.
    if (fim.size() == 8) {
        bool ok = false;
        const int ano = fim.left(4).toInt(&ok);
        const int mes = ok ? fim.mid(4, 2).toInt(&ok) : 0;
        const int dia = ok ? fim.mid(6, 2).toInt(&ok) : 0;
        return ok && QDate::isValid(ano, mes, dia) ? DiaMesAnoGravado(fim) : QString();
    }
    return domain::DataParaDiaMesAno(fim.trimmed());
}

// The 25 values of a row; the dates as text. Values keep what the file
// trims (the padding on their right).
QStringList valores(const db::Statement &s, Descricoes &d)
{
    auto t = [&](Col c) { return s.text(c); };
    // The municipality keeps its first six characters, both as the value and as the lookup key.
    const QString municipio = t(cMunicipio).left(6);
    // A null team stays empty. Otherwise its code is padded to 12 so the area at positions 8 to 11
    // and the sequence at 0 to 7 always exist.
    const QString equipe = s.isNull(cEquipe) ? QString() : s.rawText(cEquipe).leftJustified(12, u' ');
    const QString quex = t(cQuex), competencia = t(cCompetencia), realizacao = t(cRealizacao);
    // The record's competência fills both month fields of the query, and the action's date picks
    // the team valid on that day.
    domain::ConsultaEquipe q{
        quex, equipe.mid(8, 4).trimmed(), equipe.left(8).trimmed(), t(cIne), competencia, competencia, realizacao};
    const QString acao = t(cAcao), cbo = t(cCbo), cid = t(cCidAcao), causas = t(cCausas);
    // The order follows CabecalhoTextoPrevia, one value per name, with positions 8, 9 and 11
    // written empty.
    return {t(cCns),
            DiaMesAnoGravado(t(cNascimento)),
            t(cSexo),
            municipio,
            d.municipio(municipio),
            DiaMesAnoGravado(t(cInicio)),
            fimDiaMesAno(t(cFim)),
            DiaMesAnoGravado(realizacao),
            QString(),
            QString(),
            quex,
            QString(),
            acao,
            d.procedimento(acao),
            t(cQuantidade),
            cbo,
            d.cbo(cbo),
            EquipeAreaSequencia(equipe),
            d.equipe(q).nome,
            cid,
            d.cid(cid),
            causas,
            d.cid(causas),
            t(cOrigem),
            t(cDestino)};
}

// One month's file, text or spreadsheet.
class Saida {
public:
    Saida(const QString &arquivo, FormatoArquivo formato)
    {
        // Only one of the two optionals is set, chosen by the format. Every method tests m_texto
        // and otherwise uses m_planilha.
        if (formato == FormatoArquivo::Texto)
            m_texto.emplace(arquivo);
        else
            m_planilha.emplace(arquivo, QStringLiteral("Planilha de Atendimentos - AD"));
    }
    bool abrir()
    {
        if (m_texto) {
            if (!m_texto->abrir())
                return false;
            // The text file's first line is the header, written as given.
            m_texto->linhaCrua(CabecalhoTextoPrevia());
            return true;
        }
        if (!m_planilha->abrir())
            return false;
        // The spreadsheet's first row holds the 25 column names.
        const QStringList nomes = ColunasPlanilhaPrevia();
        for (int i = 0; i < nomes.size(); ++i)
            m_planilha->texto(i, nomes[i]);
        m_planilha->proximaLinha();
        return true;
    }
    void linha(const db::Statement &s, Descricoes &d)
    {
        const QStringList v = valores(s, d);
        if (m_texto) {
            m_texto->linha(v);
            return;
        }
        // Holds one format per output column, in CabecalhoTextoPrevia's order. It is built once,
        // on first use.
        static const QString kFormatos[25] = {kFmtCns,
                                              kFmtData,
                                              {},
                                              QStringLiteral("000000_);(000000)"),
                                              {},
                                              kFmtData,
                                              {},
                                              kFmtRealizacao,
                                              {},
                                              {},
                                              QStringLiteral("0000000_);(0000000)"),
                                              {},
                                              QStringLiteral("0000000000_);(0000000000)"),
                                              {},
                                              {},
                                              QStringLiteral("000000_);(000000)"),
                                              {},
                                              QStringLiteral("000000000000_);(000000000000)"),
                                              {},
                                              {},
                                              {},
                                              {},
                                              {},
                                              QStringLiteral("00_);(00)"),
                                              QStringLiteral("00_);(00)")};
        for (int i = 0; i < 25; ++i) {
            // Cases 1, 5 and 7 are birth, start and action dates. They are read again from the
            // statement rather than taken from v, so they become date cells.
            switch (i) {
            // Dates as date values; one that is not a real day leaves its cell empty.
            case 1: m_planilha->data(i, dataGravada(s.text(cNascimento)), kFormatos[i]); break;
            case 5: m_planilha->data(i, dataGravada(s.text(cInicio)), kFormatos[i]); break;
            case 7: m_planilha->data(i, dataGravada(s.text(cRealizacao)), kFormatos[i]); break;
            // SemBrancosADireita only removes the padding, so a cell keeps the ';' and line breaks
            // that the text file turns into blanks.
            default: m_planilha->texto(i, SemBrancosADireita(v[i]), kFormatos[i]); break;
            }
        }
        m_planilha->proximaLinha();
    }
    // Finished and checked; put in place with the others through saida().
    bool terminar() { return m_texto ? m_texto->terminar() : m_planilha->fechar(); }
    // Both writers expose their base::SaidaSegura, through which GerarPrevia puts the finished
    // file in place.
    base::SaidaSegura &saida() { return m_texto ? m_texto->saida() : m_planilha->saida(); }
    QString erro() const { return m_texto ? m_texto->erro() : m_planilha->erro(); }
    bool recusado() const { return m_texto ? m_texto->recusado() : m_planilha->recusado(); }

private:
    std::optional<ArquivoDelimitado> m_texto;
    std::optional<Planilha> m_planilha;
};

}  // namespace

QStringList EstabelecimentosDaPrevia(db::Connection &c, const QString &movimento)
{
    // The same list as the error report window: the establishments of the processing month in
    // S_QOX_AD.
    return EstabelecimentosDoMovimento(c, movimento);
}

QStringList MesesDaPrevia(db::Connection &c, const QString &movimento)
{
    // Lists newest first, from six months before movimento. Unlike the extract, this list is not
    // limited to the AD instrument or to records with actions.
    db::Statement s(c, QStringLiteral("SELECT DISTINCT DT_MOVIMENTO FROM S_QOX_AD WHERE DT_MOVIMENTO >= :MVM "
                                      "ORDER BY 1 DESC"));
    s.bind(QStringLiteral("MVM"), domain::SomarMesesCompetencia(movimento, -6));
    s.execute();
    QStringList out;
    while (s.next())
        out << s.text(0).trimmed();
    return out;
}

QString NomeArquivoPrevia(const QString &ibge, const QString &mes, FormatoArquivo formato)
{
    // Example: ibge "123456", month "202401" and Planilha give the prefix followed by
    // "123456202401.xlsx"; text gives ".TXT" instead.
    return QStringLiteral("QuiralAD_PREVIA_") + ibge + mes
           + (formato == FormatoArquivo::Planilha ? QStringLiteral(".xlsx") : QStringLiteral(".TXT"));
}

QString CabecalhoTextoPrevia()
{
    return QStringLiteral("CO_CNS_PACIENTE;DT_NASC;SG_SEXO;CO_MUNICIPIO;DS_MUNICIPIO;DT_INICIO;DT_FIM;DT_REALIZACAO;"
                          "LATITUDE;LONGITUDE;CO_QUEX_EAD;NM_QUEX_EAD;CO_ACAO;DS_ACAO;NO_QUANTIDADE;CO_CBO;DS_CBO;"
                          "CO_EQUIPE;DS_EQUIPE;CO_CID_PRINCIPAL_ACAO;DS_CID_PRINCIPAL_ACAO;CO_CID_CAUSAS;"
                          "DS_CID_CAUSAS;CO_ORIGEM;CO_DESTINO;");
}

QStringList ColunasPlanilhaPrevia()
{
    // SkipEmptyParts drops the empty piece after the trailing ';', which leaves the 25 names.
    QStringList n = CabecalhoTextoPrevia().split(u';', Qt::SkipEmptyParts);
    // The last two names differ from the text header's.
    n[23] = QStringLiteral("CO_ORIGEM_PACIENTE");
    n[24] = QStringLiteral("CO_DESTINO_PACIENTE");
    return n;
}

ResultadoPrevia GerarPrevia(db::Connection &c, base::Notifier &n, const FiltroPrevia &f, const QString &pasta,
                            FormatoArquivo formato, base::Progress *progresso)
{
    ResultadoPrevia r;
    const QFileInfo info(pasta);
    // An empty path is refused before QFileInfo is consulted, and so is a path that exists but is
    // not a folder.
    if (pasta.isEmpty() || !info.isDir()) {
        r.recusar(QStringLiteral("A pasta %1 não existe.").arg(pasta), PreviaPastaInvalida);
        return r;
    }
    const QDir dir(info.absoluteFilePath());
    // Progress goes through ProgressoLimitado and advances once per row written.
    base::ProgressoLimitado p(progresso);
    QString atual;
    try {
        const QStringList meses = mesesDaSelecao(c, f);
        // When no month matches, the refusal names f.movimento, formatted, even when a single
        // month was chosen.
        if (meses.isEmpty()) {
            r.recusar(QStringLiteral("Não foi encontrado nenhum registro para a competência: ")
                          + domain::FormatarCompetencia(f.movimento),
                      PreviaSemLinhas);
            return r;
        }
        // The names carry the manager's municipality: only a real code makes one.
        const QString ibge = app::LerControle(c).ibge.trimmed();
        // Checked only once months exist, so an empty selection is reported first.
        if (ibge.size() != 6 || !domain::SomenteDigitos(ibge)) {
            r.recusar(kMsgGestorPrevia, PreviaSemGestor);
            return r;
        }
        QStringList existentes;
        for (const QString &m : meses)
            if (dir.exists(NomeArquivoPrevia(ibge, m, formato)))
                existentes << NomeArquivoPrevia(ibge, m, formato);
        // Files are only listed here, and nothing is written before this answer. Any answer but
        // Yes, with No as the default, refuses with an empty text.
        if (!existentes.isEmpty()
            && n.show({QStringLiteral("Confirmação"),
                       QStringLiteral("Já existe(m) na pasta escolhida:\n%1\nDeseja substituir?")
                           .arg(existentes.join(u'\n')),
                       base::Icon::Question, base::Buttons::YesNo, true, /*defaultNo=*/true})
                   != base::Answer::Yes) {
            r.recusar(QString(), PreviaDesistiu);
            return r;
        }

        QList<db::Param> params;
        db::Statement s(c, sqlPrevia(f, params));
        s.bind(params);
        s.execute();
        // One Descricoes serves the whole run, so a code seen in any month is looked up once.
        Descricoes d(c);
        // Each month's file is whole or absent: finished, checked and put in
        // place as its month ends.
        std::unique_ptr<Saida> saida;
        ArquivoPrevia arquivo;
        qint64 total = 0;
        // terminar flushes and closes, and concluir puts the file in place. On failure the
        // SaidaSegura's reason is preferred to the writer's when it has one. Either way the Saida
        // is released, and a file put in place joins r.arquivos with its row count.
        auto fechar = [&]() -> bool {
            if (!saida)
                return true;
            if (!saida->terminar() || !saida->saida().concluir()) {
                r.falhar(FalhaAoGravar(dir.filePath(arquivo.nome),
                                       saida->saida().erro().isEmpty() ? saida->erro() : saida->saida().erro()));
                saida.reset();
                return false;
            }
            saida.reset();
            r.arquivos << arquivo;
            return true;
        };
        while (s.next()) {
            const QString mes = s.text(cMovimento).trimmed();
            // The first row, or a change of month, closes the open file before the next one opens.
            // A failed close ends the run, and files already put in place stay.
            if (!saida || mes != atual) {
                if (!fechar())
                    return r;
                atual = mes;
                arquivo = ArquivoPrevia{NomeArquivoPrevia(ibge, mes, formato), 0};
                saida = std::make_unique<Saida>(dir.filePath(arquivo.nome), formato);
                if (!saida->abrir()) {
                    const QString texto = FalhaAoGravar(dir.filePath(arquivo.nome), saida->erro());
                    // A refused name gets a refusal, and any other failure to open gets a failure.
                    if (saida->recusado())
                        r.recusar(texto);
                    else
                        r.falhar(texto);
                    return r;
                }
            }
            saida->linha(s, d);
            // Each written row counts for this file and for the overall progress.
            ++arquivo.linhas;
            p.avancar(++total);
        }
        // The last month's file is finished after the loop. With no rows at all, saida stays null
        // and fechar succeeds.
        if (!fechar())
            return r;
    } catch (const db::DbError &e) {
        // A database error or an interruption ends the run with a failure, and files of months
        // finished before it stay in place.
        r.falhar(e.text());
        return r;
    } catch (const base::Interrompido &) {
        r.falhar(base::Interrompido::texto());
        return r;
    }
    // Reached only when every month's file was put in place.
    r.concluir(MensagemArquivoGerado(formato));
    return r;
}

}  // namespace reports
