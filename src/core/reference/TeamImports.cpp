/*
 * Loads three fixed-width text files into S_CEP, S_EQESF and S_EQESF_PROFS, each read line by line
 * from one entry of a ZIP archive. Each public import hands executar a body to run inside one
 * database work. The body deletes the rows it replaces and inserts one row per non-blank line.
 * executar then commits, refreshes statistics and turns the outcome into a ResultadoImportacao.
 * The team and team-member bodies first pass the header line through cabecalho, which yields the
 * competência and refuses files older than three months before the movement month. Fields are cut
 * by coluna, and vazia decides which lines are skipped.
 */
#include "core/reference/TeamImports.h"

#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"
#include "core/reference/ZipEntry.h"

#include <QSet>
#include <functional>

namespace reference {
namespace {

// Columns 1-based and inclusive; a short line gives what it has.
QString coluna(QByteArrayView linha, int de, int ate)
{
    // A line that ends before the first column gives an empty field.
    if (linha.size() < de)
        return {};
    // A line that ends inside the range gives only the part present: for a 10-byte line and
    // columns 8 to 15, sliced(7, min(8, 3)) takes the last 3 bytes.
    const QByteArrayView v = linha.sliced(de - 1, qMin<qsizetype>(ate - de + 1, linha.size() - de + 1));
    return win1252::decode(v.data(), v.size()).trimmed();
}

// A line is blank when every byte is a space or a control byte (32 or below); bytes from 128 up
// count as text because the comparison is unsigned, and an empty line is blank.
bool vazia(QByteArrayView linha)
{
    for (char ch : linha)
        if (static_cast<unsigned char>(ch) > ' ')
            return false;
    return true;
}

// Runs one import in one transaction: reading, refusing, storing.
ResultadoImportacao
executar(db::Connection &c, const QString &tabela, const QString &arquivoZip, const QString &entrada,
         base::Progress *progress, const QString &sucesso, const QString &falha,
         const std::function<void(LeitorEntradaZip &, base::ProgressoLimitado &, ResultadoImportacao &)> &corpo)
{
    // The archive is opened before any work starts, so a missing archive or entry returns only its
    // message and touches no table.
    ResultadoImportacao r;
    LeitorEntradaZip zip;
    try {
        zip.abrir(arquivoZip, entrada);
    } catch (const ZipError &e) {
        r.mensagem = e.message();
        return r;
    }
    // Progress is measured in uncompressed bytes against the entry's declared size; the bodies
    // report zip.lidos() as they read.
    base::ProgressoLimitado relator(progress);
    relator.total(zip.tamanho());
    try {
        db::Work work(c);
        corpo(zip, relator, r);
        // A body refuses by marking the result Recusado with a message; returning here skips the
        // commit, so the deletions the body made are undone along with its inserts.
        if (r.situacao == base::Situacao::Recusado && !r.mensagem.isEmpty())
            return r;  // the work rolls back on leaving
        work.commit();
        // Statistics are refreshed only after a successful commit, and only for the target table.
        db::AtualizarEstatisticas(c, {tabela});
    } catch (const ZipError &e) {
        r.situacao = base::Situacao::Recusado;
        r.mensagem = falha + u'\n' + e.message();
        return r;
    } catch (const db::DbError &e) {
        r.situacao = base::Situacao::Falhou;
        // r.linhas is incremented before each line is stored, so it names the line whose insert
        // failed; in the team imports it counts the header too.
        r.mensagem = falha + QStringLiteral("\nLinha %1: ").arg(r.linhas) + e.text();
        return r;
    } catch (const base::Interrompido &) {
        r.situacao = base::Situacao::Recusado;
        r.mensagem = base::Interrompido::texto();
        return r;
    }
    // The closing report is at the declared size with its flag set, so progress ends at its total.
    relator.avancar(zip.tamanho(), {}, true);
    r.situacao = base::Situacao::Concluido;
    r.mensagem = sucesso;
    return r;
}

// A file without a single record would leave its table empty: refused, and
// the work rolls back.
void recusarVazio(ResultadoImportacao &r, const QString &entrada)
{
    // Refusing here makes executar return before the commit, so the table keeps the rows it had
    // before the import.
    r.recusar(QStringLiteral("O arquivo %1 não contém nenhum registro: nada foi importado.").arg(entrada));
}

// Reads the header and checks its competência against the window M−3 and later.
bool cabecalho(LeitorEntradaZip &zip, const QString &competenciaMovimento, ResultadoImportacao &r, QString &competencia)
{
    QByteArray linha;
    if (!zip.proximaLinha(linha)) {
        r.mensagem = QStringLiteral("O arquivo está vazio: falta a linha de cabeçalho com a competência.");
        return false;
    }
    // The header is counted so that line numbers in later messages match the file.
    ++r.linhas;
    competencia = LerCompetenciaCabecalho(linha);
    if (competencia.isEmpty()) {
        r.mensagem = QStringLiteral("A competência do cabeçalho do arquivo (\"%1\") é inválida: deve ser AAAAMM.")
                         .arg(win1252::decode(QByteArray(linha.left(6))));
        return false;
    }
    // Both sides are six-digit AAAAMM strings, so plain string order is date order: with a bound
    // of 202312, a header of 202311 is refused and 202312 is accepted.
    if (competencia < domain::SomarMesesCompetencia(competenciaMovimento.trimmed(), -3)) {
        r.recusar(kMsgForaDaValidade, kMotivoForaDaValidade);
        return false;
    }
    return true;
}

}  // namespace

std::optional<LinhaCep> LerLinhaCep(QByteArrayView linha)
{
    if (vazia(linha))
        return std::nullopt;
    // By the struct's member order: CEP is columns 1 to 8, UF is 10 to 11 and IBGE is 13 to 18;
    // columns 9 and 12 are skipped.
    return LinhaCep{coluna(linha, 1, 8), coluna(linha, 10, 11), coluna(linha, 13, 18)};
}

std::optional<LinhaEquipe> LerLinhaEquipe(QByteArrayView linha)
{
    if (vazia(linha))
        return std::nullopt;
    // Sequence (columns 14 to 21) and area (22 to 25) are left-padded with zeros to 8 and 4
    // characters, so an area of "12" is stored as "0012".
    return LinhaEquipe{coluna(linha, 1, 6),
                       coluna(linha, 7, 13),
                       domain::CompletarAEsquerda(coluna(linha, 14, 21), 8, QStringLiteral("0")),
                       domain::CompletarAEsquerda(coluna(linha, 22, 25), 4, QStringLiteral("0")),
                       coluna(linha, 26, 85),
                       coluna(linha, 86, 87),
                       coluna(linha, 88, 95),
                       coluna(linha, 96, 103),
                       coluna(linha, 104, 113)};
}

std::optional<LinhaProfissional> LerLinhaProfissional(QByteArrayView linha)
{
    if (vazia(linha))
        return std::nullopt;
    // Municipality is columns 1 to 6, nome fantasia 14 to 73, CBO 74 to 79 and desligamento 80 to
    // 89; area (90 to 93) and sequence (94 to 97) are zero-padded to 4.
    return LinhaProfissional{coluna(linha, 1, 6),
                             coluna(linha, 7, 13),
                             coluna(linha, 14, 73),
                             coluna(linha, 74, 79),
                             coluna(linha, 80, 89),
                             domain::CompletarAEsquerda(coluna(linha, 90, 93), 4, QStringLiteral("0")),
                             domain::CompletarAEsquerda(coluna(linha, 94, 97), 4, QStringLiteral("0"))};
}

QString LerCompetenciaCabecalho(QByteArrayView linha)
{
    const QString c = coluna(linha, 1, 6);
    // "202407" is accepted; "20240A", "202413" and a header shorter than six characters after
    // trimming all give empty text.
    if (c.size() != 6 || !domain::SomenteDigitos(c))
        return {};
    const int mes = c.mid(4, 2).toInt();
    return mes >= 1 && mes <= 12 ? c : QString();
}

ResultadoImportacao ImportarCep(db::Connection &c, const QString &arquivoZip, base::Progress *progress)
{
    return executar(
        c, QStringLiteral("S_CEP"), arquivoZip, kEntradaCep, progress, QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"),
        QStringLiteral("NÃO FOI POSSÍVEL IMPORTAR O ARQUIVO!"),
        [&](LeitorEntradaZip &zip, base::ProgressoLimitado &relator, ResultadoImportacao &r) {
            // The deleting text is shown only while S_CEP is emptied and is cleared right after;
            // both reports force the flag.
            relator.avancar(
                0, [] { return kTextoApagandoCep; }, true);
            // Every postal-code row is deleted, not only those in the file; a later refusal or
            // failure undoes this with the rest of the work.
            c.execute(QStringLiteral("DELETE FROM S_CEP"));
            relator.avancar(
                0, [] { return QString(); }, true);
            // The insert is prepared once and rebound for each line.
            db::Statement ins(c, QStringLiteral("INSERT INTO S_CEP (CO_CEP, CO_IBGE, SG_UF) VALUES (:P1,:P2,:P3)"));
            QByteArray linha;
            while (zip.proximaLinha(linha)) {
                ++r.linhas;
                // Blank lines are counted in r.linhas but not stored.
                if (const auto v = LerLinhaCep(linha)) {
                    ins.bindAt(0, v->cep).bindAt(1, v->ibge).bindAt(2, v->uf).execute();
                    ++r.gravadas;
                }
                relator.avancar(zip.lidos());
            }
            if (r.gravadas == 0)
                recusarVazio(r, kEntradaCep);
        });
}

ResultadoImportacao ImportarEquipes(db::Connection &c, const QString &arquivoZip, const QString &competenciaMovimento,
                                    base::Progress *progress)
{
    return executar(
        c, QStringLiteral("S_EQESF"), arquivoZip, kEntradaEquipes, progress,
        QStringLiteral("ARQUIVO IMPORTADO COM SUCESSO!"), QStringLiteral("NÃO FOI POSSÍVEL IMPORTAR O ARQUIVO!"),
        [&](LeitorEntradaZip &zip, base::ProgressoLimitado &relator, ResultadoImportacao &r) {
            QString competencia;
            if (!cabecalho(zip, competenciaMovimento, r, competencia))
                return;
            // Rows older than the window's lower bound go first, then any rows already stored for
            // the file's own competência; rows of other competências inside the window stay.
            c.execute(
                QStringLiteral("DELETE FROM S_EQESF\nWHERE ESF_CMP <:vESF_CMP"),
                {{QStringLiteral("vESF_CMP"), domain::SomarMesesCompetencia(competenciaMovimento.trimmed(), -3)}});
            c.execute(QStringLiteral("DELETE FROM S_EQESF\nWHERE ESF_CMP =:vESF_CMP"),
                      {{QStringLiteral("vESF_CMP"), competencia}});
            db::Statement ins(
                c,
                QStringLiteral(
                    "INSERT INTO S_EQESF (ESF_CMP,ESF_IBGE,ESF_QUEX,ESF_SEQ,ESF_AREA,ESF_NOME,ESF_TIPO,ESF_DT_VIGENCIA_INICIAL,"
                    "ESF_DT_VIGENCIA_FINAL,CO_INE)\nVALUES (:ESF_CMP,:ESF_IBGE,:ESF_QUEX,:ESF_SEQ,:ESF_AREA,:ESF_NOME,:ESF_TIPO,"
                    ":ESF_DT_VIGENCIA_INICIAL,:ESF_DT_VIGENCIA_FINAL,:CO_INE)"));
            QByteArray linha;
            while (zip.proximaLinha(linha)) {
                ++r.linhas;
                if (const auto v = LerLinhaEquipe(linha)) {
                    // Every row takes the header's competência, not a value from its own line.
                    ins.bindAt(0, competencia)
                        .bindAt(1, v->ibge)
                        .bindAt(2, v->quex)
                        .bindAt(3, v->seq)
                        .bindAt(4, v->area);
                    ins.bindAt(5, v->nome).bindAt(6, v->tipo).bindAt(7, v->inicioVigencia).bindAt(8, v->fimVigencia);
                    ins.bindAt(9, v->ine).execute();
                    ++r.gravadas;
                }
                relator.avancar(zip.lidos());
            }
            if (r.gravadas == 0)
                recusarVazio(r, kEntradaEquipes);
        });
}

ResultadoImportacao ImportarProfissionais(db::Connection &c, const QString &arquivoZip,
                                          const QString &competenciaMovimento, const QStringList &municipios,
                                          base::Progress *progress)
{
    // The set drops repeated municipalities, so each is deleted once; an empty list means every
    // municipality.
    const QSet<QString> lista(municipios.cbegin(), municipios.cend());
    const bool todos = lista.isEmpty();
    return executar(
        c, QStringLiteral("S_EQESF_PROFS"), arquivoZip, kEntradaProfissionais, progress,
        QStringLiteral("Arquivo importado com sucesso !!!"), QStringLiteral("Não foi possível importar o arquivo !!!"),
        [&](LeitorEntradaZip &zip, base::ProgressoLimitado &relator, ResultadoImportacao &r) {
            QString competencia;
            if (!cabecalho(zip, competenciaMovimento, r, competencia))
                return;
            // With no list the whole table is cleared; otherwise only the rows of the listed
            // municipalities are deleted.
            if (todos) {
                c.execute(QStringLiteral("DELETE FROM S_EQESF_PROFS"));
            } else {
                db::Statement del(c, QStringLiteral("DELETE FROM S_EQESF_PROFS\nWHERE COD_MUN =:vCOD_MUN"));
                for (const QString &m : lista)
                    del.bindAt(0, m).execute();
            }
            db::Statement ins(
                c,
                QStringLiteral(
                    "INSERT INTO S_EQESF_PROFS (COD_MUN,QUEX,NOME_FANTA,COD_CBO,DT_DESLIGAMENTO,COD_AREA,SEQ_EQUIPE,CPF_PROF,"
                    "CNS_PROF)\nVALUES (:COD_MUN,:QUEX,:NOME_FANTA,:COD_CBO,:DT_DESLIGAMENTO,:COD_AREA,:SEQ_EQUIPE,:CPF_PROF,"
                    ":CNS_PROF)"));
            // Positions 7 and 8 are bound once before the loop and never rebound, so every stored
            // row gets these same CPF_PROF and CNS_PROF values.
            ins.bindAt(7, QStringLiteral("00000000000")).bindAt(8, QStringLiteral("999999999999999"));
            QString anterior;
            bool selecionado = false;
            // registros counts every parsed line, selected or not, so a file whose records all
            // belong to unlisted municipalities is not refused; it commits the deletions alone.
            qint64 registros = 0;
            QByteArray linha;
            while (zip.proximaLinha(linha)) {
                ++r.linhas;
                const auto v = LerLinhaProfissional(linha);
                if (v) {
                    ++registros;
                    // The list is tested only when the municipality changes.
                    if (v->municipio != anterior) {
                        anterior = v->municipio;
                        selecionado = todos || lista.contains(anterior);
                        // The municipality text is reported only when a selected municipality
                        // begins; the lambda reads anterior when the text is asked for.
                        if (selecionado)
                            relator.avancar(zip.lidos(),
                                            [&] { return QStringLiteral("Importando IBGE : ") + anterior; });
                    }
                    if (selecionado) {
                        ins.bindAt(0, v->municipio).bindAt(1, v->quex).bindAt(2, v->nomeFantasia).bindAt(3, v->cbo);
                        ins.bindAt(4, v->desligamento).bindAt(5, v->area).bindAt(6, v->sequencia).execute();
                        ++r.gravadas;
                    }
                }
                // Progress advances on every line, including blank lines and lines of unselected
                // municipalities.
                relator.avancar(zip.lidos());
            }
            if (registros == 0)
                recusarVazio(r, kEntradaProfissionais);
        });
}

}  // namespace reference
