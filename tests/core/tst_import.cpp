// Reading a production file back: every line checked before anything is
// stored, the import as one unit, records already here and procedures the
// instrument does not admit listed beside the file, and what a round trip
// through the writer keeps.
#include "support/CareRecords.h"
#include "support/Documentos.h"
#include "support/Golden.h"
#include "support/KitSlice.h"
#include "support/TestHome.h"

#include "core/app/Manager.h"
#include "core/base/Win1252.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/CareRecordStore.h"
#include "core/exchange/Export.h"
#include "core/exchange/Import.h"
#include "core/exchange/ProductionLayout.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace exchange;

namespace {

// A fixed moment, 3 February 2024 at 10:20:30, handed to the writer as the generation time, so the
// exported bytes and the header's generation date do not depend on the clock.
QDateTime agora() { return QDateTime(QDate(2024, 2, 3), QTime(10, 20, 30)); }

// The listing's name is the file's name with _ERRO put before its suffix, as listingNames checks.
const QString kArquivo = QStringLiteral("AAMUNIC.JAN");
const QString kListagem = QStringLiteral("AAMUNIC_ERRO.JAN");
// Stands in the target folder before an import: a clean import removes it, and a refused one must
// leave it byte for byte as it was.
const QByteArray kListagemAntiga = "LISTAGEM DE UMA IMPORTACAO ANTERIOR\r\n";

// Written into A's record at the source; the round trip expects the record and the registry to
// hold it as JOAO DA SILVA, while the guardian's name keeps its accents.
const QString kNomeAcentuado = QStringLiteral("JOÃO DA SILVA");
const QString kResponsavel = QStringLiteral("JOSÉ RESPONSÁVEL");

// The exported month's patients: home care by CNS (A), psychosocial by CPF
// (B), home care by CPF (C, written with zeros for both documents) and
// psychosocial by CNS (D).
QString cnsA() { return CnsDeTeste(1); }
QString cpfB() { return CpfDeTeste(2); }
QString cnsD() { return CnsDeTeste(4); }

// --- Files --------------------------------------------------------------------------------

// The lines as they stand, whatever their header says.
QByteArray juntarCru(const QList<QByteArray> &l, const QByteArray &fim = "\r\n")
{
    // Every line gets the terminator, the last one too, so no line is left open at the end.
    QByteArray out;
    for (const QByteArray &linha : l)
        out += linha + fim;
    return out;
}

// The header's count and control (positions 14-23) as a writer of these lines puts them.
QList<QByteArray> selar(QList<QByteArray> l)
{
    // Anything that is not a header of type 01 long enough to hold the 0-based bytes 13 to 22
    // comes back untouched, and so do empty lists. Every line, the header included, is fed to the
    // control, and the six-byte count plus the four-byte control overwrite those ten bytes.
    if (l.isEmpty() || !l[0].startsWith("01") || l[0].size() < 23)
        return l;
    ControleRemessa c;
    for (const QByteArray &linha : l)
        c.acrescentar(linha);
    l[0].replace(13, 10, c.campoRegistros() + c.controle());
    return l;
}

// A file edited by a test, its header stating what its lines hold.
QByteArray juntar(const QList<QByteArray> &l, const QByteArray &fim = "\r\n") { return juntarCru(selar(l), fim); }

// `texto` over a line from its 1-based position.
QByteArray trocar(QByteArray linha, int posicao, const QByteArray &texto)
{
    // Overwrites texto.size() bytes and inserts none, so the line keeps its length whenever the
    // text fits inside it.
    linha.replace(posicao - 1, texto.size(), texto);
    return linha;
}

// The first line of the type for the patient's CNS (18-32) and, when given, the date (72-79).
qsizetype achar(const QList<QByteArray> &l, const QByteArray &tipo, const QString &cns, const QByteArray &data = {})
{
    // The CNS sits at 0-based offset 17 and the date at 71. Action lines carry the CNS at the same
    // place, so achar(l, "05", cnsA(), "20240111") finds A's second action. Returns -1 when no
    // line matches.
    for (qsizetype i = 0; i < l.size(); ++i)
        if (l[i].startsWith(tipo) && l[i].mid(17, 15) == cns.toLatin1() && (data.isEmpty() || l[i].mid(71, 8) == data))
            return i;
    return -1;
}

// Past the record line at `i` and the action lines that follow it.
qsizetype fimDoRegistro(const QList<QByteArray> &l, qsizetype i)
{
    // Types 05 and 16 are the action lines of home care and psychosocial care. A record with no
    // actions gives i + 1.
    qsizetype fim = i + 1;
    while (fim < l.size() && (l[fim].startsWith("05") || l[fim].startsWith("16")))
        ++fim;
    return fim;
}

// A record and its actions moved to another work month.
void mudarMes(QList<QByteArray> &l, qsizetype i, const QByteArray &mes)
{
    // The work month is the six bytes after the two-byte type. The record and each of its actions
    // are changed, so the actions still match their record.
    for (qsizetype k = i, fim = fimDoRegistro(l, i); k < fim; ++k)
        l[k] = trocar(l[k], 5, mes);
}

// Little-endian byte order mark, then each byte widened to a 16-bit unit. For the writer's ASCII
// and Windows-1252 bytes this yields a file the reader must refuse at the header.
QByteArray utf16(const QByteArray &arquivo)
{
    QByteArray out("\xFF\xFE");
    for (char ch : arquivo) {
        out += ch;
        out += '\0';
    }
    return out;
}

// A failed check ends only this helper. QTest records the failure, and the calling test carries on
// with whatever was written.
void gravarArquivo(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(dados), dados.size());
}

// "missing" lets a test compare an absent file, such as a listing that must not be written,
// against a plain byte string.
QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> conteudo(const QString &pasta)
{
    // Hidden files are listed too, so a leftover file of any kind shows up in the before-and-after
    // comparisons. The map is keyed by name, so order does not matter.
    QMap<QString, QByteArray> out;
    for (const QString &nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden))
        out.insert(nome, ler(QDir(pasta).filePath(nome)));
    return out;
}

// --- The listing --------------------------------------------------------------------------

QByteArray listagemEsperada(const QList<QByteArray> &itens)
{
    // Each item is followed by CRLF, the same as the title, the column headings and the two blank
    // lines before them.
    QByteArray out = "LISTAGEM DOS ATENDIMENTOS QUE N\xC3O FORAM IMPORTADOS\r\n"
                     "\r\n"
                     "COMPETENCIA QUEX    CNS PACIENTE    DT.INICIO\r\n"
                     "\r\n";
    for (const QByteArray &item : itens)
        out += item + "\r\n";
    return out;
}

// Items of January 2024, started on the 5th, at the slice's establishment;
// each ends with the patient.
const QByteArray kMaria = "MARIA DA SILVA", kJoao = "JOAO DA SILVA";  // A's, written in plain letters
// The identification used when a patient has neither document.
const QByteArray kSemDocumento = "SEM DOCUMENTO, NASC. 01/01/1950";

// The CPF wins when it is not zeroed, then the CNS; patient C has both zeroed and gets
// kSemDocumento.
QByteArray documento(const QString &cns, const QString &cpf)
{
    if (cpf != domain::kCpfZerado)
        return "CPF " + cpf.toLatin1();
    return cns != domain::kCnsZerado ? "CNS " + cns.toLatin1() : kSemDocumento;
}

// The columns in order: month, establishment, CNS, CPF, start date joined to the reason, then the
// patient's name and document.
QByteArray itemRegistro(const QString &cns, const QString &cpf, const QByteArray &motivo, const QByteArray &nome)
{
    return "  01/2024   " + kEstab.toLatin1() + ' ' + cns.toLatin1() + "  " + cpf.toLatin1() + " 05/01/2024-" + motivo
           + "  PACIENTE: " + nome + "  " + documento(cns, cpf);
}

// The default name is kMaria because the records built by AtendimentoLimpo other than A's are
// expected to be listed under it.
QByteArray jaExiste(const QString &cns, const QString &cpf, const QByteArray &nome = kMaria)
{
    return itemRegistro(cns, cpf, "JA EXISTE NO BANCO", nome);
}

QByteArray repetido(const QString &cns, const QString &cpf, const QByteArray &nome = kMaria)
{
    return itemRegistro(cns, cpf, "REPETIDO NO ARQUIVO", nome);
}

// An action item has no CPF column, its reason names the refused procedure, and its document comes
// from the CNS alone.
QByteArray naoPermitido(const QString &cns, const QString &procedimento, const QByteArray &nome)
{
    return "  01/2024   " + kEstab.toLatin1() + ' ' + cns.toLatin1() + " 05/01/2024-PROCEDIMENTO "
           + procedimento.toLatin1() + " NAO PERMITIDO PARA O QUIRAL  PACIENTE: " + nome + "  "
           + documento(cns, domain::kCpfZerado);
}

// The lines are separated by bare carriage returns; the test compares this against
// MensagemNaoImportados.
QString resumoNaoImportados(const QString &listagem)
{
    return QStringLiteral("Alguns registros não foram importados \rVerifique o arquivo : ") + listagem
           + QStringLiteral(".\rExecute a rotina de consistência !!!");
}

// --- Stored rows --------------------------------------------------------------------------

qint64 contar(db::Connection &c, const QString &sql, std::initializer_list<db::Param> p = {})
{
    // A missing row, NULL or a non-integer result gives -1, so a failed query can never pass for a
    // count of zero.
    const db::Value v = c.scalar(sql, p);
    return std::holds_alternative<qint64>(v) ? std::get<qint64>(v) : -1;
}

// The first column of the first row, trimmed; "<null>" for NULL or no row.
QString valor(db::Connection &c, const QString &sql, std::initializer_list<db::Param> p = {})
{
    // Only text results are read. An integer result also gives "<null>", so use it for character
    // columns only.
    const db::Value v = c.scalar(sql, p);
    return std::holds_alternative<QString>(v) ? std::get<QString>(v).trimmed() : QStringLiteral("<null>");
}

// A row by column, NULL read as empty.
using Linha = QMap<QString, QString>;

// SELECT * compares every column the table has, so a column the import forgets to fill shows up in
// the comparison. Columns named in `fora` are dropped. NULL becomes an empty QString, which
// compares equal to "", so NULL and blank cannot be told apart here.
QList<Linha> lerLinhas(db::Connection &c, const QString &tabela, const QStringList &fora)
{
    db::Statement s(c, QStringLiteral("SELECT * FROM ") + tabela);
    s.execute();
    QList<Linha> out;
    while (s.next()) {
        Linha l;
        for (int i = 0; i < s.columnCount(); ++i)
            if (!fora.contains(s.columnName(i)))
                l.insert(s.columnName(i), s.isNull(i) ? QString() : s.text(i));
        out << l;
    }
    return out;
}

// Each row becomes "col=value|..." in column-name order, because QMap keys are sorted. The list is
// then sorted, so the order the database returns rows in does not matter; duplicate rows are kept.
QStringList comoTexto(const QList<Linha> &linhas)
{
    QStringList out;
    for (const Linha &l : linhas) {
        QStringList campos;
        for (auto it = l.cbegin(); it != l.cend(); ++it)
            campos << it.key() + u'=' + it.value();
        out << campos.join(u'|');
    }
    out.sort();
    return out;
}

// Records, actions and registry, for "nothing changed".
QStringList estado(db::Connection &c)
{
    // Each table's name comes before its rows, so a row cannot slip into another table's block
    // unnoticed. DT_CONSULTA_CNS is left out of every table, so a change to that column alone
    // never counts as a change.
    QStringList out;
    for (const char *tabela : {"S_QOX_AD", "S_QOX_AD_ACOES", "CADCNS"})
        out << QString::fromLatin1(tabela)
            << comoTexto(lerLinhas(c, QString::fromLatin1(tabela), {QStringLiteral("DT_CONSULTA_CNS")}));
    return out;
}

// What a round trip cannot keep: the numbers, the marks and dates the
// import sets, and what the file does not carry.
const QStringList kForaRegistro{"NU_ATENDIMENTO", "FL_ERRO", "DT_REGISTRO", "DT_EXPORTACAO", "DT_CONSULTA_CNS"};
// The authorization code is dropped from the actions, on top of the record number and the error
// mark.
const QStringList kForaAcao{"NU_ATENDIMENTO", "FL_ERRO", "CO_AUTORIZACAO"};

// Sets each column to empty, inserting it when it is absent. Because lerLinhas reads NULL as
// empty, this matches a column the import leaves NULL.
void limpar(Linha &r, std::initializer_list<const char *> colunas)
{
    for (const char *coluna : colunas)
        r[QString::fromLatin1(coluna)].clear();
}

// A source row as the import must store it, through the writer's forms.
Linha comoImportado(Linha r, const QString &mes, bool acao)
{
    // Applied to the source rows, never to the imported ones, so both sides of the comparison end
    // in the form the writer and reader keep.
    const bool ad = r.value(QStringLiteral("TP_INSTRUMENTO")) == QLatin1String("AD");
    // A blank origin system is expected back as "QOX".
    if (r.value(QStringLiteral("DS_SIS_ORIGEM")).trimmed().isEmpty())
        r[QStringLiteral("DS_SIS_ORIGEM")] = QStringLiteral("QOX");
    // Home-care lines carry no CPF.
    if (ad)
        r[QStringLiteral("CO_CPF_PACIENTE")] = domain::kCpfZerado;
    // Actions take their own path and skip all the record-only rules below.
    if (acao) {
        // The quantity comes back zero-padded to six digits: a source "2" is expected as "000002".
        r[QStringLiteral("NO_QUANTIDADE")] = r.value(QStringLiteral("NO_QUANTIDADE")).trimmed().rightJustified(6, u'0');
        // A psychosocial action loses team, principal CID and INE. A home-care action loses only
        // the INE, and only in months before kPrimeiroMesComIne.
        if (!ad)
            limpar(r, {"CO_EQUIPE", "CO_CID_PRINCIPAL", "CO_INE"});
        else if (mes < kPrimeiroMesComIne)
            limpar(r, {"CO_INE"});
        return r;
    }
    // The accented name comes back in plain letters.
    if (r.value(QStringLiteral("NM_PACIENTE")) == kNomeAcentuado)
        r[QStringLiteral("NM_PACIENTE")] = QStringLiteral("JOAO DA SILVA");
    if (ad) {
        // The municipality is cut to its first six characters, and the street, drug and
        // authorization fields come back empty.
        r[QStringLiteral("CO_MUNICIPIO")] = r.value(QStringLiteral("CO_MUNICIPIO")).left(6);
        limpar(r, {"FL_SITUACAO_RUA", "FL_USUARIO_DROGA", "NO_AUTORIZACAO"});
    }
    // Up to kUltimoMesSemEndereco the file has no address block, so neighbourhood, street code and
    // e-mail come back empty.
    if (mes <= kUltimoMesSemEndereco)
        limpar(r, {"DS_BAIRRO", "CO_CDN_IT_LOGRADOURO", "DS_EMAIL"});
    return r;
}

// A psychosocial record's CPF travels in the address block: before 201305
// neither side has it to compare.
Linha comparavel(Linha r, const QString &mes)
{
    // Dropped from both the expected and the stored rows, never from only one of them.
    if (mes <= kUltimoMesSemEndereco && r.value(QStringLiteral("TP_INSTRUMENTO")) == QLatin1String("PSI"))
        r.remove(QStringLiteral("CO_CPF_PACIENTE"));
    return r;
}

// --- The installation that wrote the file ---------------------------------------------------

void semearKit(db::Connection &c, const QString &mes)
{
    // The slice holds the 202401 procedure table. For any other month, its rows are copied under
    // that month, so the same procedures are admitted there.
    SemearFatiaKit(c);
    if (mes == QLatin1String("202401"))
        return;
    c.execute(QStringLiteral("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DV, PA_DC, PA_CPX, PA_DOC, PA_IDADEMN, PA_IDADEMX, "
                             "PA_SEXO, PA_QTDMAX, PA_CCMANAL, PA_EXIGE_AUTORIZACAO) SELECT '%1', PA_ID, PA_DV, PA_DC, "
                             "PA_CPX, PA_DOC, PA_IDADEMN, PA_IDADEMX, PA_SEXO, PA_QTDMAX, PA_CCMANAL, "
                             "PA_EXIGE_AUTORIZACAO FROM S_PA WHERE PA_CMP = '202401'")
                  .arg(mes));
    c.commit();
}

// The patient is registered with a zeroed CPF, so only the CNS can match them.
void registrarPaciente(db::Connection &c, const QString &cns, const QString &nome)
{
    c.execute(QStringLiteral("INSERT INTO CADCNS (CNS, NOME, CPF) VALUES (:cns, :nome, :cpf)"),
              {{"cns", cns}, {"nome", nome}, {"cpf", domain::kCpfZerado}});
    c.commit();
}

// A clean record of the month, started on the 5th, its actions on the 10th, 11th...
NovoAtendimento noMes(NovoAtendimento a, const QString &mes)
{
    // FL_ERRO 'N' marks the record as clean. Each action gets day 10 + i: A's three actions fall
    // on the 10th, 11th and 12th, which is why sameFileTwice and failuresKeepNothing look for
    // "20240111".
    a.com(QStringLiteral("DT_COMPETENCIA"), mes)
        .com(QStringLiteral("DT_MOVIMENTO"), mes)
        .com(QStringLiteral("DT_INICIO"), mes + QStringLiteral("05"))
        .com(QStringLiteral("FL_ERRO"), QStringLiteral("N"));
    for (qsizetype i = 0; i < a.acoes.size(); ++i)
        a.acoes[i].insert(QStringLiteral("DT_REALIZACAO"), mes + QString::number(10 + i));
    return a;
}

void gravarOrigem(db::Connection &c, const QString &mes)
{
    // A: home care by CNS, with an accented name and guardian.
    NovoAtendimento a = AtendimentoLimpo(QStringLiteral("901"), QStringLiteral("AD"), false, 1);
    a.com(QStringLiteral("NM_PACIENTE"), kNomeAcentuado).com(QStringLiteral("NM_RESPONSAVEL"), kResponsavel);
    // Both extra actions copy the first: the second changes only its quantity, the third only its
    // procedure.
    Colunas segunda = a.acoes[0], psi = a.acoes[0];
    segunda.insert(QStringLiteral("NO_QUANTIDADE"), QStringLiteral("2"));
    psi.insert(QStringLiteral("CO_ACAO"), kProcPsi);  // not admitted for home care: the writer leaves it out
    a.acao(segunda).acao(psi);
    // D: psychosocial by CNS, with a street flag and a home phone that the registry checks read
    // back.
    NovoAtendimento d = AtendimentoLimpo(QStringLiteral("904"), QStringLiteral("PSI"), false, 4);
    d.com(QStringLiteral("FL_SITUACAO_RUA"), QStringLiteral("S"))
        .com(QStringLiteral("NO_TEL_RES"), QStringLiteral("1144445555"));
    {
        // The writer lives in its own block, which ends before the commit.
        GravadorAtendimentos g(c);
        g.gravar(noMes(a, mes));
        // C: home care, built with the third argument true like B.
        g.gravar(noMes(AtendimentoLimpo(QStringLiteral("903"), QStringLiteral("AD"), true, 3), mes));
        g.gravar(noMes(d, mes));
        // A psychosocial CPF goes out only with the address block.
        if (mes > kUltimoMesSemEndereco) {
            NovoAtendimento b = AtendimentoLimpo(QStringLiteral("902"), QStringLiteral("PSI"), true, 2);
            b.com(QStringLiteral("FL_SITUACAO_RUA"), QStringLiteral("S"))
                .com(QStringLiteral("NO_TEL_RES"), QStringLiteral("1122223333"));
            g.gravar(noMes(b, mes));
        }
    }
    c.commit();
}

// An empty result, when the manager data cannot be saved or the buffer cannot open, makes the
// caller's line count fail instead of going on with no file.
QByteArray exportar(TestHome &origem, const QString &mes)
{
    db::Connection &c = origem.db();
    semearKit(c, mes);
    // The manager's data the writer puts into the header.
    const app::DadosGestor gestor{"SECRETARIA X", "SMS", "12345678000199", "SECRETARIA DE SAUDE", "355030", "SP", "M"};
    if (!app::GravarDadosGestor(c, gestor).concluido())
        return {};
    gravarOrigem(c, mes);
    tClsExportar exportador(c, origem.notifier, mes);
    QBuffer buffer;
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    // Written to an in-memory buffer at the fixed agora(), so no file is left behind.
    exportador.GerarArquivo(buffer, app::kVersaoPrograma, agora());
    c.commit();
    return buffer.data();
}

// --- The installation that reads it ---------------------------------------------------------

// Already holding a record, its patient and the listing of an earlier import.
void prepararDestino(TestHome &home, const QString &pasta, bool kit = true)
{
    // Record 77, patient CnsDeTeste(7) and an old listing are the state each refusal test compares
    // before and after the import. Passing kit = false leaves out the procedure tables, to reach
    // the SemKit refusal.
    db::Connection &c = home.db();
    if (kit)
        SemearFatiaKit(c);
    GravarAtendimento(c, AtendimentoLimpo(QStringLiteral("77"), QStringLiteral("AD"), false, 7));
    registrarPaciente(c, CnsDeTeste(7), QStringLiteral("PACIENTE ANTIGO"));
    gravarArquivo(QDir(pasta).filePath(kListagem), kListagemAntiga);
}

// The local processing month defaults to 202401, which the exported header matches.
ResultadoImportacao importar(TestHome &home, const QString &arquivo, const QString &mes = QStringLiteral("202401"))
{
    tClsImportar importador(home.db(), home.dm->params(), home.notifier, mes);
    return importador.ImportarArquivo(arquivo);
}

// Makes the insert of an action done on `data` fail as a database error would.
void falharNaAcao(db::Connection &c, const QString &data)
{
    // Each DDL statement is committed before the next one uses it. Only inserts whose
    // DT_REALIZACAO equals `data` raise, so earlier rows of the same import are already written
    // when it fails, and the rollback has to take them back.
    c.execute(QStringLiteral("CREATE EXCEPTION E_TESTE_ACAO 'falha de teste'"));
    c.commit();
    c.execute(QStringLiteral("CREATE TRIGGER T_TESTE_ACAO FOR S_QOX_AD_ACOES BEFORE INSERT AS BEGIN "
                             "IF (NEW.DT_REALIZACAO = '%1') THEN EXCEPTION E_TESTE_ACAO; END")
                  .arg(data));
    c.commit();
}

// The header fields LinhaCabecalho receives, with `mes` as the file's month.
CabecalhoArquivo cabecalhoDeTeste(const QString &mes)
{
    return {mes, "SECRETARIA X", "SMS", "12345678000199", "SECRETARIA DE SAUDE", "E", "SP", "1234"};
}

}  // namespace

// Each test builds its own home and temporary folder. Only the exported January file is shared
// between tests, and it is made once in initTestCase.
class TstImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void sameFileTwice();
    void documentsMonthsAndLineEnds();
    void malformedFiles_data();
    void malformedFiles();
    void headerTotals_data();
    void headerTotals();
    void notARegularFile_data();
    void notARegularFile();
    void changedBetweenPasses_data();
    void changedBetweenPasses();
    void patientsWithoutDocument_data();
    void patientsWithoutDocument();
    void failuresKeepNothing_data();
    void failuresKeepNothing();
    void headerCheck_data();
    void headerCheck();
    void lineRules_data();
    void lineRules();
    void lineMessage_data();
    void lineMessage();
    void listingNames_data();
    void listingNames();
    void chosenFile();

private:
    // January 2024 as the writer makes it: header; C, A with two actions, B, D.
    QByteArray m_arquivo;
    // m_linhas is m_arquivo split at CRLF, without terminators. Tests copy it, edit it and join it
    // again.
    QList<QByteArray> m_linhas;
};

// The exported file has ten lines: header; C at 1 with one action; A at 3 with actions at 4 and 5,
// its psychosocial procedure left out; B at 6 with one action; D at 8 with one action. The index
// checks pin this layout, which the other tests rely on.
void TstImport::initTestCase()
{
    TestHome origem;
    m_arquivo = exportar(origem, QStringLiteral("202401"));
    m_linhas = LinhasCrLf(m_arquivo);
    QCOMPARE(m_linhas.size(), 10);
    // C carries the zeroed CNS, so it is the first 04 line found under kCnsZerado; B is the first
    // 15 line found under it.
    QCOMPARE(achar(m_linhas, "04", domain::kCnsZerado), 1);
    QCOMPARE(achar(m_linhas, "04", cnsA()), 3);
    QCOMPARE(achar(m_linhas, "15", domain::kCnsZerado), 6);
    QCOMPARE(achar(m_linhas, "15", cnsD()), 8);
}

void TstImport::roundTrip_data()
{
    QTest::addColumn<QString>("mes");
    // 201304 is a month before the address block, where B is not written at all.
    QTest::newRow("with the address block and the team code") << "202401";
    QTest::newRow("short layouts") << "201304";
}

// A file exported from one home is imported into another, and every stored column is compared with
// the source, except what kForaRegistro and kForaAcao leave out.
void TstImport::roundTrip()
{
    QFETCH(QString, mes);
    QByteArray arquivo;
    QList<Linha> registros, acoes;
    {
        // The source home's block ends before the target home is built; the rows it needs are read
        // first.
        TestHome origem(TestHome::Database::Current, mes);
        arquivo = exportar(origem, mes);
        registros = lerLinhas(origem.db(), QStringLiteral("S_QOX_AD"), kForaRegistro);
        acoes = lerLinhas(origem.db(), QStringLiteral("S_QOX_AD_ACOES"), kForaAcao);
    }
    const bool comBloco = mes > kUltimoMesSemEndereco;
    const QList<QByteArray> l = LinhasCrLf(arquivo);
    const qsizetype a = achar(l, "04", cnsA());
    QVERIFY(a > 0);
    // The record line is the short layout when the month has no address block, and the full one
    // otherwise.
    QCOMPARE(l[a].size(), comBloco ? kTamanhoAtendimentoAd : kTamanhoAtendimentoAdCurto);

    TestHome home(TestHome::Database::Current, mes);
    db::Connection &c = home.db();
    semearKit(c, mes);
    // A is already in the registry under another name, so the import has to update that row rather
    // than add a second one.
    registrarPaciente(c, cnsA(), QStringLiteral("NOME ANTIGO"));
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    gravarArquivo(pasta.filePath(kArquivo), arquivo);
    // Expected to be gone after a clean import.
    gravarArquivo(pasta.filePath(kListagem), kListagemAntiga);

    const ResultadoImportacao r = importar(home, pasta.filePath(kArquivo), mes);
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));

    QList<Linha> esperados, obtidos;
    for (const Linha &x : registros)
        esperados << comparavel(comoImportado(x, mes, false), mes);
    for (const Linha &x : lerLinhas(c, QStringLiteral("S_QOX_AD"), kForaRegistro))
        obtidos << comparavel(x, mes);
    QCOMPARE(comoTexto(obtidos), comoTexto(esperados));
    QList<Linha> acoesEsperadas;
    // Leaves out A's psychosocial procedure, which the writer never put in the file.
    for (const Linha &x : acoes)
        if (x.value(QStringLiteral("CO_ACAO")) != kProcPsi || x.value(QStringLiteral("TP_INSTRUMENTO")) != "AD")
            acoesEsperadas << comoImportado(x, mes, true);
    QCOMPARE(comoTexto(lerLinhas(c, QStringLiteral("S_QOX_AD_ACOES"), kForaAcao)), comoTexto(acoesEsperadas));
    // For 202401: four records and five actions (A two, C, B and D one each). For 201304: three
    // records and four actions.
    QCOMPARE(r.registros, qint64(registros.size()));
    QCOMPARE(r.acoes, qint64(acoesEsperadas.size()));
    QCOMPARE(r.listados, qint64(0));
    QVERIFY(r.listagem.isEmpty());

    // Each action under its record's new number.
    QCOMPARE(
        contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD_ACOES A WHERE NOT EXISTS (SELECT 1 FROM S_QOX_AD H "
                                 "WHERE H.NU_ATENDIMENTO = A.NU_ATENDIMENTO AND H.DT_COMPETENCIA = A.DT_COMPETENCIA "
                                 "AND H.CO_QUEX_EXECUTANTE = A.CO_QUEX_EXECUTANTE AND H.DT_INICIO = A.DT_INICIO "
                                 "AND H.CO_CNS_PACIENTE = A.CO_CNS_PACIENTE AND H.TP_INSTRUMENTO = A.TP_INSTRUMENTO)")),
        qint64(0));
    // Home care waits for the check; psychosocial care does not. No registration or export date.
    QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD WHERE TP_INSTRUMENTO = 'AD' AND FL_ERRO = 'S'")),
             qint64(2));
    QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD WHERE TP_INSTRUMENTO = 'PSI' AND FL_ERRO = 'N'")),
             qint64(comBloco ? 2 : 1));
    QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD WHERE COALESCE(DT_REGISTRO, '') <> '' "
                                      "OR COALESCE(DT_EXPORTACAO, '') <> ''")),
             qint64(0));

    // New local numbers, one per record, and never drawn again.
    db::Statement s(c, QStringLiteral("SELECT NU_ATENDIMENTO FROM S_QOX_AD"));
    s.execute();
    QSet<int> numeros;
    while (s.next()) {
        bool ok = false;
        numeros.insert(s.text(0).trimmed().toInt(&ok));
        QVERIFY2(ok, qPrintable(s.text(0)));
    }
    QCOMPARE(numeros.size(), registros.size());
    const int maior = *std::max_element(numeros.cbegin(), numeros.cend());
    QVERIFY(domain::ObterProximoSequencial(home.dm->params(), kEstab, mes.left(4)) > maior);

    // The registry: the known patient updated in place, the others new with phones and street flag.
    const QString porCns = QStringLiteral(" FROM CADCNS WHERE CNS = :cns");
    // Exactly one registry row for A, its name overwritten and the accented guardian stored.
    QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*)") + porCns, {{"cns", cnsA()}}), qint64(1));
    QCOMPARE(valor(c, QStringLiteral("SELECT NOME") + porCns, {{"cns", cnsA()}}), QStringLiteral("JOAO DA SILVA"));
    QCOMPARE(valor(c, QStringLiteral("SELECT NMRES") + porCns, {{"cns", cnsA()}}), kResponsavel);
    const QString telefones = QStringLiteral("SELECT TRIM(TEL_RES) || '|' || TRIM(TEL_CEL) || '|' || FL_SITUACAO_RUA");
    // Phones and street flag are joined with '|' into one value; TRIM makes padding irrelevant.
    QCOMPARE(valor(c, telefones + porCns, {{"cns", cnsD()}}), QStringLiteral("1144445555|11999999999|S"));
    if (comBloco)
        QCOMPARE(valor(c, telefones + QStringLiteral(" FROM CADCNS WHERE CPF = :cpf"), {{"cpf", cpfB()}}),
                 QStringLiteral("1122223333|11999999999|S"));

    // Nothing to list: the earlier listing is gone, and nothing is left aside.
    QCOMPARE(conteudo(dir.path()).keys(), QStringList{kArquivo});
    // A single message, kMsgImportado, shown with the warning icon.
    QCOMPARE(home.notifier.texts(), QStringList{kMsgImportado});
    QCOMPARE(home.notifier.messages.constLast().icon, base::Icon::Warning);
    // Counted again through the home's path, not through the open connection.
    QCOMPARE(ContarNoBancoDaPasta(home.path(), QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD")), int(registros.size()));
}

// One file imported twice: first with one action refused, then with every record already present.
void TstImport::sameFileTwice()
{
    TestHome home;
    db::Connection &c = home.db();
    SemearFatiaKit(c);
    // A psychosocial procedure on a home-care record, after its admitted actions.
    QList<QByteArray> l = m_linhas;
    // The copy of A's second action, with its procedure at position 41 swapped, goes right after
    // it. The file is resealed, so the header still matches.
    const qsizetype segunda = achar(l, "05", cnsA(), "20240111");
    QVERIFY(segunda > 0);
    l.insert(segunda + 1, trocar(l[segunda], 41, kProcPsi.toLatin1()));
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    const QString caminho = pasta.filePath(kArquivo), listagem = pasta.filePath(kListagem);
    gravarArquivo(caminho, juntar(l));

    // One importer serves both passes.
    tClsImportar importador(c, home.dm->params(), home.notifier, QStringLiteral("202401"));
    const ResultadoImportacao primeira = importador.ImportarArquivo(caminho);
    QVERIFY2(primeira.concluido(), qPrintable(primeira.mensagem));
    // Four records and five actions are stored, and the refused procedure is the only item listed.
    QCOMPARE(primeira.registros, qint64(4));
    QCOMPARE(primeira.acoes, qint64(5));
    QCOMPARE(primeira.listados, qint64(1));
    QCOMPARE(primeira.listagem, listagem);
    QCOMPARE(ler(listagem), listagemEsperada({naoPermitido(cnsA(), kProcPsi, kJoao)}));
    QCOMPARE(contar(c,
                    QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE CO_ACAO = :p AND TP_INSTRUMENTO = 'AD'"),
                    {{"p", kProcPsi}}),
             qint64(0));
    QCOMPARE(home.notifier.texts(), QStringList{resumoNaoImportados(listagem)});
    QCOMPARE(MensagemNaoImportados(listagem), resumoNaoImportados(listagem));

    // Again: every record is here, their actions are passed over without a word.
    const QStringList depois = estado(c);
    home.notifier.messages.clear();
    // Same file again: the state must not move, and each record is listed as already present, in
    // file order C, A, B, D. The refused action is not listed again, because its record is skipped
    // with all its actions.
    const ResultadoImportacao segundaVez = importador.ImportarArquivo(caminho);
    QVERIFY2(segundaVez.concluido(), qPrintable(segundaVez.mensagem));
    QCOMPARE(segundaVez.registros, qint64(0));
    QCOMPARE(segundaVez.acoes, qint64(0));
    QCOMPARE(segundaVez.listados, qint64(4));
    QCOMPARE(segundaVez.listagem, listagem);
    QCOMPARE(estado(c), depois);
    const QByteArray esperada =
        listagemEsperada({jaExiste(domain::kCnsZerado, domain::kCpfZerado), jaExiste(cnsA(), domain::kCpfZerado, kJoao),
                          jaExiste(domain::kCnsZerado, cpfB()), jaExiste(cnsD(), domain::kCpfZerado)});
    QCOMPARE(ler(listagem), esperada);
    QCOMPARE(conteudo(dir.path()).keys(), (QStringList{kArquivo, kListagem}));
    QCOMPARE(home.notifier.texts(), QStringList{resumoNaoImportados(listagem)});
    // This time the summary comes with the error icon.
    QCOMPARE(home.notifier.messages.constLast().icon, base::Icon::Error);
}

// One file mixes LF line ends, an older header month, records of a month without the address
// block, a foreign line type and a record that matches by CPF alone.
void TstImport::documentsMonthsAndLineEnds()
{
    TestHome home;
    db::Connection &c = home.db();
    SemearFatiaKit(c);
    // B's psychosocial record is here already, under another CNS: the CPF finds it.
    NovoAtendimento b = AtendimentoLimpo(QStringLiteral("55"), QStringLiteral("PSI"), true, 2);
    b.com(QStringLiteral("CO_CNS_PACIENTE"), CnsDeTeste(8)).com(QStringLiteral("FL_ERRO"), QStringLiteral("N"));
    GravarAtendimento(c, b);

    // Line feeds only; a header two months back; A and D of a month before the
    // address block, their lines still long enough to hold it; a line of another type.
    QList<QByteArray> l = m_linhas;
    // 202311 is two months before the local 202401, inside the accepted window.
    l[0] = trocar(l[0], 8, "202311");
    mudarMes(l, achar(l, "04", cnsA()), "201212");
    mudarMes(l, achar(l, "15", cnsD()), "201212");
    // A type-99 line right after the header. Sealing happens after the insert, so the header's
    // count and control include it, and the import still has to pass it over.
    l.insert(1, "99 LINHA DE OUTRO TIPO");
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    gravarArquivo(pasta.filePath(kArquivo), juntar(l, "\n"));

    const ResultadoImportacao r = importar(home, pasta.filePath(kArquivo));
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    // C, A and D are stored with four actions (C one, A two, D one); B is listed as already
    // present.
    QCOMPARE(r.registros, qint64(3));
    QCOMPARE(r.acoes, qint64(4));
    QCOMPARE(r.listados, qint64(1));
    QCOMPARE(ler(pasta.filePath(kListagem)), listagemEsperada({jaExiste(domain::kCnsZerado, cpfB())}));
    QCOMPARE(home.notifier.texts(), QStringList{resumoNaoImportados(pasta.filePath(kListagem))});

    // B's action line went with its record.
    QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD WHERE CO_CPF_PACIENTE = :c"), {{"c", cpfB()}}),
             qint64(1));
    QCOMPARE(
        contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE CO_CPF_PACIENTE = :c"), {{"c", cpfB()}}),
        qint64(1));
    // Everything under the local processing month, not the file's.
    QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD WHERE DT_MOVIMENTO = '202401'")), qint64(4));
    // Before 201305 the block is not read.
    for (const char *instrumento : {"AD", "PSI"}) {
        const QString onde = QStringLiteral(" FROM S_QOX_AD WHERE DT_COMPETENCIA = '201212' AND TP_INSTRUMENTO = '%1'")
                                 .arg(QLatin1String(instrumento));
        QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*)") + onde), qint64(1));
        QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*)") + onde
                               + QStringLiteral(" AND DS_BAIRRO IS NULL AND CO_CDN_IT_LOGRADOURO IS NULL "
                                                "AND DS_EMAIL IS NULL")),
                 qint64(1));
    }
    // A's two actions and D's one moved with their records to 201212.
    QCOMPARE(contar(c, QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD_ACOES WHERE DT_COMPETENCIA = '201212'")),
             qint64(3));
    // The home-care CPF patient: record and action with zeros for both documents, never NULL.
    QCOMPARE(contar(c,
                    QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A "
                                   "ON A.NU_ATENDIMENTO = H.NU_ATENDIMENTO AND A.DT_COMPETENCIA = H.DT_COMPETENCIA "
                                   "WHERE H.TP_INSTRUMENTO = 'AD' AND H.DT_COMPETENCIA = '202401' "
                                   "AND H.CO_CNS_PACIENTE = :cns AND H.CO_CPF_PACIENTE = :cpf "
                                   "AND A.CO_CNS_PACIENTE = :cns AND A.CO_CPF_PACIENTE = :cpf"),
                    {{"cns", domain::kCnsZerado}, {"cpf", domain::kCpfZerado}}),
             qint64(1));
}

// Every row must be refused at a known 1-based line, with nothing stored and no file touched.
void TstImport::malformedFiles_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<int>("linha");
    // The expected message family, since some inputs fail at the header and others at a line.
    QTest::addColumn<int>("mensagem");  // 0 the header's, 1 the line's, 2 either

    const QList<QByteArray> &l = m_linhas;
    const qsizetype a = achar(l, "04", cnsA()), b = achar(l, "15", domain::kCnsZerado);
    // Both helpers reseal the header, so a row fails on the line itself, not on the totals.
    auto com = [&](qsizetype i, const QByteArray &nova) {
        QList<QByteArray> m = l;
        m[i] = nova;
        return juntar(m);
    };
    auto inserida = [&](qsizetype i, const QByteArray &nova) {
        QList<QByteArray> m = l;
        m.insert(i, nova);
        return juntar(m);
    };
    // The first line holding a byte of 0x80 or more; converting to UTF-8 changes that line's bytes
    // first, so the refusal is expected one line below this 0-based index.
    qsizetype acentuada = -1;
    for (qsizetype i = 0; i < l.size() && acentuada < 0; ++i)
        for (char ch : l[i])
            if (static_cast<unsigned char>(ch) >= 0x80)
                acentuada = i;
    // A carriage return inside A's record and a NUL inside A's first action.
    QByteArray cr = l[a], nul = l[a + 1];
    cr[100] = '\r';
    nul[60] = '\0';

    // clang-format off
    QTest::newRow("no header") << juntar(l.mid(1)) << 1 << 0;
    QTest::newRow("version 02.34") << com(0, trocar(l[0], 123, "02.34")) << 1 << 0;
    QTest::newRow("header five months back") << com(0, trocar(l[0], 8, "202308")) << 1 << 0;
    QTest::newRow("header a month ahead") << com(0, trocar(l[0], 8, "202402")) << 1 << 0;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + m_arquivo << 1 << 0;
    QTest::newRow("UTF-16") << utf16(m_arquivo) << 1 << 0;
    QTest::newRow("second header") << inserida(3, l[0]) << 4 << 1;
    // Dropping 52 bytes removes the CRLF and 50 bytes of the last line, which is then refused for
    // its length.
    QTest::newRow("truncated last line") << m_arquivo.chopped(52) << int(l.size()) << 1;
    QTest::newRow("UTF-8") << win1252::decode(m_arquivo).toUtf8() << int(acentuada + 1) << 1;
    QTest::newRow("CR inside a line") << com(a, cr) << int(a + 1) << 1;
    QTest::newRow("NUL inside a line") << com(a + 1, nul) << int(a + 2) << 1;
    QTest::newRow("work month 202413") << com(a, trocar(l[a], 5, "202413")) << int(a + 1) << 1;
    QTest::newRow("action before any record") << inserida(1, l[a + 1]) << 2 << 1;
    // Position 96 holds the action's CPF. A CPF that differs from its record's makes this action
    // line the one refused.
    QTest::newRow("action of another CPF") << com(b + 1, trocar(l[b + 1], 96, CpfDeTeste(9).toLatin1())) << int(b + 2) << 1;
    // A header followed by ten MiB of 'A' with no line end; the reader may stop at the header or
    // at that line.
    QTest::newRow("10 MB without a line end") << l[0] + QByteArray(10 << 20, 'A') << 1 << 2;
    // clang-format on
}

// The prepared state and folder contents are captured and committed before the import, so any
// change the import leaves behind shows up in the comparison.
void TstImport::malformedFiles()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(int, linha);
    QFETCH(int, mensagem);
    TestHome home;
    db::Connection &c = home.db();
    QTemporaryDir dir;
    prepararDestino(home, dir.path());
    const QString caminho = QDir(dir.path()).filePath(kArquivo);
    gravarArquivo(caminho, arquivo);
    const QStringList antes = estado(c);
    const QMap<QString, QByteArray> arquivos = conteudo(dir.path());
    c.commit();
    home.notifier.messages.clear();

    const ResultadoImportacao r = importar(home, caminho);
    QVERIFY2(r.recusado(), qPrintable(r.mensagem.left(80)));
    QCOMPARE(r.linha, qint64(linha));
    // Line messages start with the number and a bare CR, then part of the line itself.
    const QString daLinha = QStringLiteral("Erro ao ler a linha: %1\r").arg(linha);
    if (mensagem == 0) {
        QCOMPARE(r.mensagem, kMsgCabecalhoInvalido);
        QCOMPARE(r.motivo, int(CabecalhoInvalido));
    } else if (mensagem == 1) {
        QVERIFY2(r.mensagem.startsWith(daLinha), qPrintable(r.mensagem.left(80)));
        QCOMPARE(r.motivo, int(LinhaRecusada));
    } else {
        QVERIFY2(r.mensagem == kMsgCabecalhoInvalido || r.mensagem.startsWith(daLinha),
                 qPrintable(r.mensagem.left(80)));
    }
    // One line's worth of the file at most.
    QVERIFY(r.mensagem.size() <= daLinha.size() + 406);
    QCOMPARE(estado(c), antes);
    QCOMPARE(conteudo(dir.path()), arquivos);
    QVERIFY(home.notifier.messages.isEmpty());
}

// The header is edited without resealing, or the lines are cut and appended as they stand, so the
// stated totals disagree with what is read.
void TstImport::headerTotals_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<QString>("frase");  // what the header says against what was read

    const QList<QByteArray> &l = m_linhas;
    // The four control bytes at 0-based offset 19, after the six-byte count at 13.
    const QByteArray controle = l[0].mid(19, 4);
    auto cabecalho = [&](int posicao, const QByteArray &valor) {
        QList<QByteArray> m = l;
        m[0] = trocar(m[0], posicao, valor);
        return juntarCru(m);
    };
    auto contagem = [](const char *cabecalho, int lidos) {
        return QStringLiteral("O CABEÇALHO ANUNCIA %1 ATENDIMENTOS E O ARQUIVO TRAZ %2.")
            .arg(QLatin1String(cabecalho))
            .arg(lidos);
    };
    // The control the lines actually read would produce, taken from selar, so the message shows
    // both values.
    auto deControle = [](const QByteArray &cabecalho, const QList<QByteArray> &lidas) {
        return QStringLiteral("O CAMPO DE CONTROLE DO CABEÇALHO É %1 E O DOS REGISTROS LIDOS É %2.")
            .arg(QString::fromLatin1(cabecalho), QString::fromLatin1(selar(lidas)[0].mid(19, 4)));
    };
    const qsizetype a = achar(l, "04", cnsA());
    const QList<QByteArray> semUltimaAcao = l.mid(0, l.size() - 1);
    // One more than the header's control, or one less when it is 2221, so the value always differs
    // from the real one.
    const QByteArray outro = QByteArray::number(controle.toInt() == 2221 ? 2220 : controle.toInt() + 1);

    // clang-format off
    QTest::newRow("cut at a line end: two records of four") << juntarCru(l.mid(0, fimDoRegistro(l, a))) << contagem("000004", 2);
    // The record count still agrees; only the control field can notice the missing action.
    QTest::newRow("cut before the last action line") << juntarCru(semUltimaAcao) << deControle(controle, semUltimaAcao);
    QTest::newRow("a record line added") << juntarCru(l + QList<QByteArray>{l[a]}) << contagem("000004", 5);
    QTest::newRow("count 999999") << cabecalho(14, "999999") << contagem("999999", 4);
    QTest::newRow("count 000000") << cabecalho(14, "000000") << contagem("000000", 4);
    QTest::newRow("count one short") << cabecalho(14, "000003") << contagem("000003", 4);
    QTest::newRow("count not a number") << cabecalho(14, "00000A") << contagem("00000A", 4);
    QTest::newRow("control 9999") << cabecalho(20, "9999") << deControle("9999", l);
    QTest::newRow("control one off") << cabecalho(20, outro) << deControle(outro, l);
    // clang-format on
}

// A totals mismatch is refused as ArquivoIncompleto, with a fixed first line followed by the
// sentence for the field that disagrees.
void TstImport::headerTotals()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(QString, frase);
    TestHome home;
    db::Connection &c = home.db();
    QTemporaryDir dir;
    prepararDestino(home, dir.path());
    const QString caminho = QDir(dir.path()).filePath(kArquivo);
    gravarArquivo(caminho, arquivo);
    const QStringList antes = estado(c);
    const QMap<QString, QByteArray> arquivos = conteudo(dir.path());
    c.commit();
    home.notifier.messages.clear();

    const ResultadoImportacao r = importar(home, caminho);
    QVERIFY2(r.recusado(), qPrintable(r.mensagem));
    QCOMPARE(r.motivo, int(ArquivoIncompleto));
    QVERIFY2(r.mensagem.startsWith(QStringLiteral("ARQUIVO INCOMPLETO OU ALTERADO: NADA FOI IMPORTADO.\n")),
             qPrintable(r.mensagem));
    QVERIFY2(r.mensagem.contains(frase), qPrintable(r.mensagem));
    QCOMPARE(r.registros, qint64(0));
    QCOMPARE(estado(c), antes);
    // Only record 77 from prepararDestino is in the database.
    QCOMPARE(ContarNoBancoDaPasta(home.path(), QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD")), 1);
    QCOMPARE(conteudo(dir.path()), arquivos);
    QVERIFY(home.notifier.messages.isEmpty());
}

// Three paths that are not regular files: a FIFO, a folder, and /dev/null as a device.
void TstImport::notARegularFile_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "pasta";
    QTest::newRow("device") << "dispositivo";
}

void TstImport::notARegularFile()
{
    QFETCH(QString, tipo);
    TestHome home;
    db::Connection &c = home.db();
    QTemporaryDir dir;
    prepararDestino(home, dir.path());
    QString caminho = QDir(dir.path()).filePath(kArquivo);
    if (tipo == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
    else if (tipo == QLatin1String("pasta"))
        QVERIFY(QDir(dir.path()).mkdir(kArquivo));
    else
        caminho = QStringLiteral("/dev/null");
    const QStringList antes = estado(c);
    const QMap<QString, QByteArray> arquivos = conteudo(dir.path());
    c.commit();
    home.notifier.messages.clear();

    // Should a FIFO be opened after all, its open would wait for a writer:
    // one comes after a while, so the test fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool feito = false;
    std::thread guarda([&] {
        std::unique_lock trava(m);
        if (!cv.wait_for(trava, std::chrono::seconds(5), [&] { return feito; })) {
            const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    // Both the import and the file-choice reader run while the guard is armed.
    const ResultadoImportacao r = importar(home, caminho);
    const ArquivoEscolhido escolhido = LerArquivoEscolhido(caminho);
    {
        std::lock_guard trava(m);
        feito = true;
    }
    cv.notify_one();
    guarda.join();

    QVERIFY2(r.recusado(), qPrintable(r.mensagem));
    QCOMPARE(r.motivo, int(ArquivoNaoComum));
    // Both readers refuse with the same MensagemArquivoNaoComum for the path.
    QCOMPARE(r.mensagem, MensagemArquivoNaoComum(caminho));
    QVERIFY2(escolhido.recusado(), qPrintable(escolhido.mensagem));
    QCOMPARE(escolhido.mensagem, MensagemArquivoNaoComum(caminho));
    QCOMPARE(estado(c), antes);
    QCOMPARE(conteudo(dir.path()), arquivos);
    QVERIFY(home.notifier.messages.isEmpty());
}

namespace {

// Rewrites the file in place when the import, its check done, sets the
// progress's total for storing.
class Mudanca : public base::Progress {
public:
    // The path to overwrite, and the bytes that replace it.
    QString caminho;
    QByteArray novo;
    bool feita = false;

    // The first call writes the file; feita stops later calls from writing it again, and lets the
    // test check that the rewrite happened.
    void setTotal(qint64) override
    {
        if (feita)
            return;
        feita = true;
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(novo);
    }
};

}  // namespace

// Each row replaces the checked file with other bytes before storing starts.
void TstImport::changedBetweenPasses_data()
{
    QTest::addColumn<QByteArray>("novo");
    const QList<QByteArray> &l = m_linhas;
    const qsizetype a = achar(l, "04", cnsA()), b = achar(l, "15", domain::kCnsZerado);
    QList<QByteArray> nome = l, desgarrada = l;
    // The name changes in place and the length stays the same, so only the content differs.
    nome[a] = trocar(l[a], 49, "JOAO DE SOUZA");
    desgarrada[b + 1] = trocar(l[b + 1], 96, CpfDeTeste(9).toLatin1());
    // clang-format off
    QTest::newRow("a name changed in place") << juntarCru(nome);
    // The whole file plus a second copy of A's record and actions, as if more lines were still
    // being written.
    QTest::newRow("lines still arriving") << m_arquivo + juntarCru(l.mid(a, fimDoRegistro(l, a) - a));
    QTest::newRow("cut short") << juntarCru(l.mid(0, fimDoRegistro(l, a)));
    QTest::newRow("an action line that strays") << juntarCru(desgarrada);
    // clang-format on
}

void TstImport::changedBetweenPasses()
{
    QFETCH(QByteArray, novo);
    TestHome home;
    db::Connection &c = home.db();
    QTemporaryDir dir;
    prepararDestino(home, dir.path());
    const QString caminho = QDir(dir.path()).filePath(kArquivo);
    gravarArquivo(caminho, m_arquivo);
    const QStringList antes = estado(c);
    c.commit();
    home.notifier.messages.clear();

    // The importer receives the progress object and calls setTotal once the check is done.
    Mudanca mudanca;
    mudanca.caminho = caminho;
    mudanca.novo = novo;
    tClsImportar importador(c, home.dm->params(), home.notifier, QStringLiteral("202401"), &mudanca);
    const ResultadoImportacao r = importador.ImportarArquivo(caminho);
    // The rewrite must have happened, or the refusal would prove nothing.
    QVERIFY(mudanca.feita);
    QVERIFY2(r.recusado(), qPrintable(r.mensagem));
    QCOMPARE(r.motivo, int(ArquivoMudou));
    QCOMPARE(r.mensagem, MensagemArquivoMudou(caminho));
    QCOMPARE(estado(c), antes);
    QCOMPARE(ContarNoBancoDaPasta(home.path(), QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD")), 1);
    // The folder keeps the rewritten file and the old listing; the import changes neither.
    QCOMPARE(conteudo(dir.path()), (QMap<QString, QByteArray>{{kArquivo, novo}, {kListagem, kListagemAntiga}}));
    QVERIFY(home.notifier.messages.isEmpty());
}

// C has neither document, so copies of C are told apart, or found to repeat, by name and birth
// date alone.
void TstImport::patientsWithoutDocument_data()
{
    QTest::addColumn<QByteArray>("arquivo");
    QTest::addColumn<qint64>("registros");
    QTest::addColumn<QList<QByteArray>>("listados");

    // C: a home-care patient known by CPF only, whose line carries no document.
    const QList<QByteArray> &l = m_linhas;
    const qsizetype c = achar(l, "04", domain::kCnsZerado), a = achar(l, "04", cnsA());
    const QList<QByteArray> registroC = l.mid(c, fimDoRegistro(l, c) - c),
                            registroA = l.mid(a, fimDoRegistro(l, a) - a);
    // Inserts the given lines right after record i and its actions, then reseals the header.
    auto depoisDe = [&](qsizetype i, QList<QByteArray> outro) {
        QList<QByteArray> m = l;
        for (qsizetype k = 0; k < outro.size(); ++k)
            m.insert(fimDoRegistro(l, i) + k, outro[k]);
        return juntar(m);
    };
    QList<QByteArray> rosa = registroC, nascida = registroC;
    // A different name, padded to 30 bytes so the line keeps its length.
    rosa[0] = trocar(rosa[0], 49, QByteArray("ROSA DE SOUZA").leftJustified(30));
    // Offset 179 holds the birth date; changing it makes the same name a different patient.
    nascida[0] = trocar(nascida[0], 179, "19600202");

    // clang-format off
    QTest::newRow("two patients of one day") << depoisDe(c, rosa) << qint64(5) << QList<QByteArray>{};
    QTest::newRow("the same name, born another day") << depoisDe(c, nascida) << qint64(5) << QList<QByteArray>{};
    // An exact copy of C is stored once and listed once as repeated in the file.
    QTest::newRow("a repeat") << depoisDe(c, registroC) << qint64(4)
                              << QList<QByteArray>{repetido(domain::kCnsZerado, domain::kCpfZerado)};
    // Five bytes over MARIA give "maría DA SILVA". This still counts as a repeat, and the listing
    // prints the name as the file wrote it.
    QTest::newRow("a repeat, accents and case aside") << depoisDe(c, QList<QByteArray>{trocar(registroC[0], 49, "mar\xED" "a")} + registroC.mid(1))
                                                      << qint64(4) << QList<QByteArray>{repetido(domain::kCnsZerado, domain::kCpfZerado, "mar\xED" "a DA SILVA")};
    QTest::newRow("a repeat with a CNS") << depoisDe(a, registroA) << qint64(4)
                                         << QList<QByteArray>{repetido(cnsA(), domain::kCpfZerado, kJoao)};
    // clang-format on
}

// Only the records that count as new are stored. A listing exists only when something was listed;
// otherwise ler returns "missing".
void TstImport::patientsWithoutDocument()
{
    QFETCH(QByteArray, arquivo);
    QFETCH(qint64, registros);
    QFETCH(QList<QByteArray>, listados);
    TestHome home;
    db::Connection &c = home.db();
    SemearFatiaKit(c);
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    gravarArquivo(pasta.filePath(kArquivo), arquivo);

    const ResultadoImportacao r = importar(home, pasta.filePath(kArquivo));
    QVERIFY2(r.concluido(), qPrintable(r.mensagem));
    QCOMPARE(r.registros, registros);
    QCOMPARE(r.listados, qint64(listados.size()));
    QCOMPARE(ler(pasta.filePath(kListagem)), listados.isEmpty() ? QByteArray("missing") : listagemEsperada(listados));
    // Every record stored came with its own action, under its own number.
    QCOMPARE(contar(c,
                    QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD H WHERE (SELECT COUNT(*) FROM S_QOX_AD_ACOES A "
                                   "WHERE A.NU_ATENDIMENTO = H.NU_ATENDIMENTO "
                                   "AND A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE) = "
                                   "IIF(H.CO_CNS_PACIENTE = :cns, 2, 1)"),
                    {{"cns", cnsA()}}),
             registros);
}

// Each failing case must leave the database, the folder and the notifier as they were before.
void TstImport::failuresKeepNothing_data()
{
    QTest::addColumn<int>("caso");
    QTest::newRow("no kit") << 0;
    QTest::newRow("record insert") << 1;
    QTest::newRow("second action of a record") << 2;
    QTest::newRow("registry insert") << 3;
    QTest::newRow("registry update") << 4;
}

void TstImport::failuresKeepNothing()
{
    QFETCH(int, caso);
    TestHome home;
    db::Connection &c = home.db();
    QTemporaryDir dir;
    // Case 0 prepares no kit, to reach the SemKit refusal.
    prepararDestino(home, dir.path(), caso != 0);
    // Without C, the first record is A's, whose patient has a document.
    QList<QByteArray> l = m_linhas;
    // With C removed, A is the first record, at index 1; A's patient has a CNS and so reaches the
    // registry.
    const qsizetype semDocumento = achar(l, "04", domain::kCnsZerado);
    l.remove(semDocumento, fimDoRegistro(l, semDocumento) - semDocumento);
    const qsizetype a = achar(l, "04", cnsA());
    QCOMPARE(a, 1);
    qsizetype falha = a;
    switch (caso) {
    case 1: FalharEm(c, "S_QOX_AD", "INSERT"); break;
    case 2:
        falha = achar(l, "05", cnsA(), "20240111");
        QCOMPARE(falha, a + 2);
        falharNaAcao(c, QStringLiteral("20240111"));
        break;
    // A is not registered, so the registry insert is the one that fails.
    case 3: FalharEm(c, "CADCNS", "INSERT"); break;
    case 4:
        // Registering A first sends the import down the update path instead.
        registrarPaciente(c, cnsA(), QStringLiteral("NOME ANTIGO"));
        FalharEm(c, "CADCNS", "UPDATE");
        break;
    }
    const QString caminho = QDir(dir.path()).filePath(kArquivo);
    gravarArquivo(caminho, juntar(l));
    const QStringList antes = estado(c);
    const QMap<QString, QByteArray> arquivos = conteudo(dir.path());
    c.commit();
    home.notifier.messages.clear();

    const ResultadoImportacao r = importar(home, caminho);
    if (caso == 0) {
        QVERIFY(r.recusado());
        QCOMPARE(r.mensagem, kMsgKitNaoImportado);
        QCOMPARE(r.motivo, int(SemKit));
    } else {
        QVERIFY2(r.falhou(), qPrintable(r.mensagem));
        QCOMPARE(r.motivo, int(FalhaNaImportacao));
        // The failure is reported at the 1-based line being stored, with that line in the message.
        QCOMPARE(r.linha, qint64(falha + 1));
        QCOMPARE(r.mensagem, MensagemErroLinha(falha + 1, l[falha]));
    }
    QCOMPARE(estado(c), antes);
    QCOMPARE(ContarNoBancoDaPasta(home.path(), QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD")), 1);
    QCOMPARE(conteudo(dir.path()), arquivos);
    QVERIFY(!home.notifier.contains(kMsgImportado));
    QVERIFY(!home.notifier.contains(QStringLiteral("Alguns registros")));
}

void TstImport::headerCheck_data()
{
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<bool>("aceito");
    // A header built by LinhaCabecalho with its CRLF removed, changing only the month and the
    // version.
    auto cabecalho = [](const char *mes, const char *versao) {
        return LinhaCabecalho(cabecalhoDeTeste(QString::fromLatin1(mes)), 1, "20240203",
                              QStringLiteral("Versão ") + QString::fromLatin1(versao), "202401")
            .chopped(2);
    };
    // Against the local month 202401.
    QTest::newRow("this month") << cabecalho("202401", "02.35") << true;
    // 202309 lies four months before the local 202401 across the year change and is accepted;
    // 202308 lies five months before and is not.
    QTest::newRow("four months back, the year before") << cabecalho("202309", "02.35") << true;
    QTest::newRow("five months back") << cabecalho("202308", "02.35") << false;
    QTest::newRow("a month ahead") << cabecalho("202402", "02.35") << false;
    QTest::newRow("month not a number") << cabecalho("2024AB", "02.35") << false;
    QTest::newRow("version 02.34") << cabecalho("202401", "02.34") << false;
    QTest::newRow("version 10.00") << cabecalho("202401", "10.00") << true;
    QTest::newRow("version not a number") << cabecalho("202401", "2.3x") << false;
    // The three bytes at position 3 replace part of the marker, so the header no longer carries
    // #QOX#.
    QTest::newRow("no #QOX#") << trocar(cabecalho("202401", "02.35"), 3, "#QUX#") << false;
}

// The length check makes sure every row tests the field it changed, not the line's size.
void TstImport::headerCheck()
{
    QFETCH(QByteArray, linha);
    QFETCH(bool, aceito);
    QCOMPARE(linha.size(), kTamanhoCabecalho);
    QCOMPARE(ValidarCabecalho(linha, QStringLiteral("202401")), aceito);
}

void TstImport::lineRules_data()
{
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<bool>("primeira");
    QTest::addColumn<bool>("aceita");
    // A state code and a valid work month after the type.
    auto de = [](const char *tipo, int tamanho) { return (QByteArray(tipo) + "35202401").leftJustified(tamanho, ' '); };
    // A byte placed at position 100 of a full home-care record line.
    auto com = [&](char ch) { return trocar(de("04", 377), 100, QByteArray(1, ch)); };
    const QByteArray cab =
        LinhaCabecalho(cabecalhoDeTeste(QStringLiteral("202401")), 1, "20240203", app::kVersaoPrograma, "202401")
            .chopped(2);
    // clang-format off
    QTest::newRow("header") << cab << true << true;
    QTest::newRow("header short by one") << cab.chopped(1) << true << false;
    QTest::newRow("record first") << de("04", 377) << true << false;
    // The accepted lengths shown: 04 takes 304 or 377; 05 takes 114 or 124; 15 takes 322 or 406;
    // 16 takes 110; any other type takes any length.
    QTest::newRow("04 of 304") << de("04", 304) << false << true;
    QTest::newRow("04 of 377") << de("04", 377) << false << true;
    QTest::newRow("04 of 376") << de("04", 376) << false << false;
    QTest::newRow("04 of 378") << de("04", 378) << false << false;
    QTest::newRow("05 of 114") << de("05", 114) << false << true;
    QTest::newRow("05 of 124") << de("05", 124) << false << true;
    QTest::newRow("05 of 115") << de("05", 115) << false << false;
    QTest::newRow("15 of 322") << de("15", 322) << false << true;
    QTest::newRow("15 of 406") << de("15", 406) << false << true;
    QTest::newRow("15 of 405") << de("15", 405) << false << false;
    QTest::newRow("16 of 110") << de("16", 110) << false << true;
    QTest::newRow("16 of 109") << de("16", 109) << false << false;
    QTest::newRow("another type, any length") << de("99", 20) << false << true;
    // Control bytes are refused on every type, even where the length is free; an accented byte
    // such as 0xC9 is accepted.
    QTest::newRow("carriage return") << com('\r') << false << false;
    QTest::newRow("NUL") << com('\0') << false << false;
    QTest::newRow("0x1F") << com('\x1F') << false << false;
    QTest::newRow("0x1F on another type") << trocar(de("99", 20), 10, "\x1F") << false << false;
    QTest::newRow("accented letter") << com('\xC9') << false << true;
    // clang-format on
}

// ConferirLinha returns an empty reason when it accepts the line; the reason is printed when the
// outcome is not the one expected.
void TstImport::lineRules()
{
    QFETCH(QByteArray, linha);
    QFETCH(bool, primeira);
    QFETCH(bool, aceita);
    const QString motivo = ConferirLinha(linha, primeira);
    QVERIFY2(motivo.isEmpty() == aceita, qPrintable(motivo));
}

void TstImport::lineMessage_data()
{
    QTest::addColumn<qint64>("numero");
    QTest::addColumn<QByteArray>("linha");
    QTest::addColumn<QString>("mensagem");
    // The number, a bare CR, then the line itself: cut to 406 characters and decoded as
    // Windows-1252, so 0xC9 shows as É.
    QTest::newRow("short") << qint64(7) << QByteArray("05AB") << "Erro ao ler a linha: 7\r05AB";
    QTest::newRow("cut to 406") << qint64(1) << QByteArray(500, 'X')
                                << QStringLiteral("Erro ao ler a linha: 1\r") + QString(406, u'X');
    QTest::newRow("Windows-1252") << qint64(12) << QByteArray("JOS\xC9")
                                  << QStringLiteral("Erro ao ler a linha: 12\rJOSÉ");
}

void TstImport::lineMessage()
{
    QFETCH(qint64, numero);
    QFETCH(QByteArray, linha);
    QFETCH(QString, mensagem);
    QCOMPARE(MensagemErroLinha(numero, linha), mensagem);
}

void TstImport::listingNames_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("listagem");
    // _ERRO goes before the file name's last suffix; dots in folder names are not taken as a
    // suffix.
    QTest::newRow("suffix") << "AAMUNIC.JAN"
                            << "AAMUNIC_ERRO.JAN";
    QTest::newRow("full path") << "/dados/AAMUNIC.JAN"
                               << "/dados/AAMUNIC_ERRO.JAN";
    QTest::newRow("no suffix") << "AAMUNIC"
                               << "AAMUNIC_ERRO";
    QTest::newRow("dotted folder, no suffix") << "/dados/lote.2024/AAMUNIC"
                                              << "/dados/lote.2024/AAMUNIC_ERRO";
    QTest::newRow("dotted folder") << "/dados/lote.2024/AAMUNIC.FEV"
                                   << "/dados/lote.2024/AAMUNIC_ERRO.FEV";
}

void TstImport::listingNames()
{
    QFETCH(QString, arquivo);
    QFETCH(QString, listagem);
    QCOMPARE(NomeListagemErros(arquivo), listagem);
}

// LerArquivoEscolhido reads the header of a chosen file and counts its lines; it refuses empty
// files and files with a foreign marker, and reports a missing file as a failure.
void TstImport::chosenFile()
{
    QTemporaryDir dir;
    const QDir pasta(dir.path());
    // LinhaCabecalho's result ends in CRLF, so lines can follow it directly.
    const QByteArray cabecalho =
        LinhaCabecalho(cabecalhoDeTeste(QStringLiteral("202312")), 3, "20240203", app::kVersaoPrograma, "202401");

    // Lines counted up to the first empty one.
    gravarArquivo(pasta.filePath("AAUM.DEZ"), cabecalho + "04A\r\n05B\r\n05C\r\n\r\n04D\r\n");
    const ArquivoEscolhido e = LerArquivoEscolhido(pasta.filePath("AAUM.DEZ"));
    QVERIFY2(e.concluido(), qPrintable(e.mensagem));
    QCOMPARE(e.linhas, qint64(4));
    QCOMPARE(e.competencia, QStringLiteral("202312"));
    QCOMPARE(e.dataGeracao, QStringLiteral("20240203"));
    QCOMPARE(e.nome.trimmed(), QStringLiteral("SECRETARIA X"));
    QCOMPARE(e.sigla.trimmed(), QStringLiteral("SMS"));
    QCOMPARE(e.cnpj.trimmed(), QStringLiteral("12345678000199"));
    QCOMPARE(e.secretaria.trimmed(), QStringLiteral("SECRETARIA DE SAUDE"));
    QCOMPARE(e.orgao, QStringLiteral("E"));
    // LF line ends count too: header plus one line gives two.
    gravarArquivo(pasta.filePath("AALF.DEZ"), cabecalho.chopped(2) + "\n04A\n");
    QCOMPARE(LerArquivoEscolhido(pasta.filePath("AALF.DEZ")).linhas, qint64(2));

    struct Recusa {
        const char *nome;
        QByteArray dados;
        bool vazio;
    };
    // An empty file and a file that starts with a blank line are both reported as empty; a foreign
    // marker is refused without the word "vazio!".
    const Recusa recusas[] = {{"AAVAZIO.DEZ", QByteArray(), true},
                              {"AABRANCO.DEZ", "\r\n" + cabecalho, true},
                              {"AAOUTRO.DEZ", trocar(cabecalho, 3, "#XYZ#"), false}};
    for (const Recusa &x : recusas) {
        gravarArquivo(pasta.filePath(x.nome), x.dados);
        const ArquivoEscolhido r = LerArquivoEscolhido(pasta.filePath(x.nome));
        QVERIFY2(r.recusado(), x.nome);
        QVERIFY2(r.mensagem.contains(QStringLiteral("Não há nada a importar!")), qPrintable(r.mensagem));
        QVERIFY2(r.mensagem.contains(QStringLiteral("vazio!")) == x.vazio, qPrintable(r.mensagem));
    }
    // A file that does not exist is a failure, not a refusal.
    QVERIFY(LerArquivoEscolhido(pasta.filePath("AANENHUM.DEZ")).falhou());
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(TstImport)
#include "tst_import.moc"
