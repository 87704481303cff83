/*
 * Tests the error report. LinhasErros reads S_ERROS_QOX_AD through a FiltroErros, PacienteDoErro
 * picks the document a patient group shows, and GravarPdf lays out a Relatorio's bands from any
 * FonteDeLinhas into a PDF file. The filter cases share one fixture loaded once into a static
 * TestHome. The PDF cases build their own home or feed rows held in memory. Printed output is read
 * back with the external pdftotext program, and a case that gets no text back is skipped. main
 * forces the offscreen platform so fonts can be measured without a display.
 */
#include "support/TestHome.h"

#include "core/db/Statement.h"
#include "core/domain/ValueRules.h"
#include "core/reports/ErrorReport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace reports;

namespace {

// Three patient CNS values and the zero CNS that CPF-only rows carry.
const QString kCnsA = QStringLiteral("700000000000001");
const QString kCnsB = QStringLiteral("700000000000004");
const QString kCnsC = QStringLiteral("700000000000005");
const QString kZeros = QStringLiteral("000000000000000");

// Builds words of the form PALAVRAnnn plus a blank, 11 characters each, until the text reaches
// 300. 27 words give 297 and 28 give 308, so the loop stops at 308. Cutting to 299 and adding Z
// gives exactly 300 characters with no trailing blank, and the PDF check can look for the whole
// text.
QString longa()
{
    // 300 characters of words, the longest description a row holds.
    QString t;
    for (int i = 0; t.size() < 300; ++i)
        t += QStringLiteral("PALAVRA%1 ").arg(i, 3, 10, QLatin1Char('0'));
    return t.left(299) + u'Z';
}

// Binds one error row to the shared insert and runs it. An empty CPF binds a null value, so rows
// can hold NULL in CO_CPF_PACIENTE. The movement month is always 202401, and the instrument is AD
// unless given.
void erro(db::Statement &s, const QString &numero, const QString &competencia, const QString &quex, const QString &cns,
          const QString &cpf, const QString &inicio, const QString &codigo, const QString &descricao,
          const QString &origem, const QString &instrumento = QStringLiteral("AD"))
{
    s.bind({{"MVM", "202401"},
            {"NU", numero},
            {"CMP", competencia},
            {"QUEX", quex},
            {"CNS", cns},
            {"CPF", cpf.isEmpty() ? db::Value() : db::Value(cpf)},
            {"INI", inicio},
            {"ERRO", codigo},
            {"DS", descricao},
            {"ORIG", origem},
            {"TP", instrumento}});
    s.execute();
}

// Two months, two establishments, keyed and imported rows, patients by CNS
// and by CPF (two of them sharing month, establishment and start), a code
// stored twice.
void fixture(db::Connection &c)
{
    db::Statement s(c, "INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, "
                       "CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO, FL_ORIGEM, TP_INSTRUMENTO) "
                       "VALUES (:MVM, :NU, :CMP, :QUEX, :CNS, :CPF, :INI, :ERRO, :DS, :ORIG, :TP)");
    // Patients by CNS carry the zero CPF, as the check stores them.
    const QString cpfZero = QStringLiteral("00000000000");
    erro(s, "1", "202401", "1234567", kCnsA, cpfZero, "20240101", "0002", "NOME DO PACIENTE NÃO INFORMADO", "C");
    erro(s, "1", "202401", "1234567", kCnsA, cpfZero, "20240101", "0001", "CNS DO PACIENTE INVÁLIDO", "C");
    // Repeats the 0002 row exactly; this is the code stored twice, which must be printed twice.
    erro(s, "1", "202401", "1234567", kCnsA, cpfZero, "20240101", "0002", "NOME DO PACIENTE NÃO INFORMADO", "C");
    // Imported rows of two CPF patients on the same month, establishment and start date, so the
    // report must keep them in separate groups.
    erro(s, "2", "202401", "1234567", kZeros, "11111111111", "20240115", "0003", "SEXO INVÁLIDO", "I");
    erro(s, "3", "202401", "1234567", kZeros, "22222222222", "20240115", "0003", "SEXO INVÁLIDO", "I");
    // No CPF, so NULL; this row also carries the 300-character description and the PSI instrument.
    erro(s, "4", "202312", "7654321", kCnsB, "", "20231231", "0105", longa(), "C", "PSI");
    erro(s, "5", "202312", "7654321", kCnsC, "", "20240131", "0110", "AÇÃO SEM PROCEDIMENTO", "I");
    c.commit();
}

// Drains a source into number:code strings, the form in which filters_data lists the expected
// rows.
QStringList ler(FonteDeLinhas &f)
{
    QStringList out;
    Linha l;
    while (f.proxima(l))
        out << l[ErroNumero] + u':' + l[ErroCodigo];
    return out;
}

// Runs pdftotext with - as output so the text arrives on standard output. A missing program, a run
// over 60 seconds or a nonzero exit all give an empty string, which callers take as a reason to
// skip.
QString pdfTexto(const QString &arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {arquivo, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Collapses every run of whitespace, page breaks included, to one blank, so text split across PDF
// lines can be searched as one string.
QString semQuebras(QString t) { return t.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")); }

// Rows held in memory.
class LinhasFixas : public FonteDeLinhas {
public:
    QList<Linha> linhas;
    // Hands out linhas in order, one per call, and returns false once the index passes the end.
    // m_i never rewinds, so an instance can be read only once.
    bool proxima(Linha &l) override
    {
        if (m_i >= linhas.size())
            return false;
        l = linhas[m_i++];
        return true;
    }

private:
    qsizetype m_i = 0;
};

// A progress that asks to stop from the start, so any check GravarPdf makes finds a stop
// requested.
class Parar : public base::Progress {
public:
    bool stopRequested() override { return true; }
};

}  // namespace

class TstReports : public QObject {
    Q_OBJECT

private slots:
    void filters_data();
    void filters();
    void patientAsTheGroupShowsIt();
    void pdfReadsBack();
    void aStopKeepsNoFile();
    void everyBandInItsPlace();
    void pageBreaks();
};

void TstReports::filters_data()
{
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("quex");
    QTest::addColumn<QString>("paciente");
    QTest::addColumn<int>("registros");
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::addColumn<QStringList>("linhas");
    // The order with no filter; every narrower case below expects a subsequence of it in the same
    // order.
    const QStringList todas{"4:0105", "5:0110", "2:0003", "3:0003", "1:0001", "1:0002", "1:0002"};
    QTest::newRow("all, by record then code") << ""
                                              << ""
                                              << "" << 0 << ""
                                              << "" << todas;
    QTest::newRow("month") << "202312"
                           << ""
                           << "" << 0 << ""
                           << "" << QStringList{"4:0105", "5:0110"};
    QTest::newRow("establishment") << ""
                                   << "7654321"
                                   << "" << 0 << ""
                                   << "" << QStringList{"4:0105", "5:0110"};
    // The CNS filter matches all three rows of record 1, the duplicate included.
    QTest::newRow("patient by CNS") << ""
                                    << "" << kCnsA << 0 << ""
                                    << "" << QStringList{"1:0001", "1:0002", "1:0002"};
    QTest::newRow("patient by CPF") << ""
                                    << ""
                                    << "22222222222" << 0 << ""
                                    << "" << QStringList{"3:0003"};
    // An apostrophe in the patient text finds nothing instead of breaking the query.
    QTest::newRow("apostrophe") << ""
                                << ""
                                << "7000'" << 0 << ""
                                << "" << QStringList();
    // Fourteen of the fifteen digits find nothing, so the patient filter needs the whole document,
    // not a prefix.
    QTest::newRow("14-digit CNS") << ""
                                  << "" << kCnsA.left(14) << 0 << ""
                                  << "" << QStringList();
    // registros 1 keeps imported rows (origin I), 2 keyed rows (origin C), and 0 keeps both.
    QTest::newRow("imported") << ""
                              << ""
                              << "" << 1 << ""
                              << "" << QStringList{"5:0110", "2:0003", "3:0003"};
    QTest::newRow("keyed") << ""
                           << ""
                           << "" << 2 << ""
                           << "" << QStringList{"4:0105", "1:0001", "1:0002", "1:0002"};
    // de and ate compare against the start date, and both ends are included: 20240115 keeps
    // records 2 and 3 and the later record 5.
    QTest::newRow("from, inclusive") << ""
                                     << ""
                                     << "" << 0 << "20240115"
                                     << "" << QStringList{"5:0110", "2:0003", "3:0003"};
    QTest::newRow("to, inclusive") << ""
                                   << ""
                                   << "" << 0 << ""
                                   << "20240101" << QStringList{"4:0105", "1:0001", "1:0002", "1:0002"};
    QTest::newRow("one day") << ""
                             << ""
                             << "" << 0 << "20240115"
                             << "20240115" << QStringList{"2:0003", "3:0003"};
    QTest::newRow("month and imported") << "202401"
                                        << ""
                                        << "" << 1 << ""
                                        << "" << QStringList{"2:0003", "3:0003"};
    // The month and the establishment each match rows, but no row has both.
    QTest::newRow("nothing") << "202401"
                             << "7654321"
                             << "" << 0 << ""
                             << "" << QStringList();
}

void TstReports::filters()
{
    QFETCH(QString, competencia);
    QFETCH(QString, quex);
    QFETCH(QString, paciente);
    QFETCH(int, registros);
    QFETCH(QString, de);
    QFETCH(QString, ate);
    QFETCH(QStringList, linhas);
    // Static so every filter row reads the same data; the first row to run loads the fixture and
    // sets pronto.
    static TestHome home;
    static bool pronto = false;
    if (!pronto) {
        fixture(home.db());
        pronto = true;
    }
    FiltroErros f{competencia, quex, paciente, FiltroErros::Registros(registros), de, ate, {}};
    LinhasErros fonte(home.db(), f);
    // temLinhas must agree with reading: true exactly when at least one row passes the filter.
    QCOMPARE(fonte.temLinhas(), !linhas.isEmpty());
    QCOMPARE(ler(fonte), linhas);
}

void TstReports::patientAsTheGroupShowsIt()
{
    // A zero CNS makes the CPF the document the group shows; any other CNS wins, whether the CPF
    // is filled or empty.
    QCOMPARE(PacienteDoErro(kZeros, "11111111111"), QStringLiteral("11111111111"));
    QCOMPARE(PacienteDoErro(kCnsA, "11111111111"), kCnsA);
    QCOMPARE(PacienteDoErro(kCnsA, ""), kCnsA);
}

void TstReports::pdfReadsBack()
{
    TestHome home;
    db::Connection &c = home.db();
    fixture(c);
    // Enough rows of one more record to fill the first page.
    {
        db::Statement s(c, "INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, CO_QUEX, "
                           "CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO, FL_ORIGEM, "
                           "TP_INSTRUMENTO) VALUES (:MVM, :NU, :CMP, :QUEX, :CNS, :CPF, :INI, :ERRO, :DS, :ORIG, :TP)");
        // Seventy codes, 0200 to 0269, for record 9 in a new month. With the fixture's seven rows
        // the report holds 77 lines over at least two pages.
        for (int i = 0; i < 70; ++i)
            erro(s, "9", "202402", "1234567", kCnsC, "", "20240201",
                 QStringLiteral("%1").arg(200 + i, 4, 10, QChar('0')), "QUANTIDADE INVÁLIDA", "C");
        c.commit();
    }
    const QString movimento = home.session.CompetenciaMovimento;
    const Relatorio r =
        RelatorioErros({QStringLiteral("SECRETARIA DE SAÚDE DE SÃO JOÃO"), "12345678000190", "SMS", movimento});
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("erros.pdf");
    // An empty filter reads every row.
    LinhasErros fonte(c, {});
    const ResultadoPdf pdf = GravarPdf(r, fonte, arquivo);
    QVERIFY2(pdf.concluido(), qPrintable(pdf.mensagem));
    QCOMPARE(pdf.impressao.linhas, 77);
    QVERIFY(pdf.impressao.paginas >= 2);
    // Only the PDF is left in the folder, with no work file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"erros.pdf"});

    const QString texto = pdfTexto(arquivo);
    if (texto.isEmpty())
        QSKIP("pdftotext not installed");
    const QString t = semQuebras(texto);
    for (const char *esperado : {"Relatório de Erros de Consistência",
                                 "JYV - Sistema Público de Saúde",
                                 "Ministério da Saúde",
                                 "Atenção Domiciliar - Quiral-AD",
                                 "Nome:",
                                 "SECRETARIA DE SAÚDE DE SÃO JOÃO",
                                 "C.N.P.J.:",
                                 "12345678000190",
                                 "Sigla:",
                                 "SMS",
                                 "Mês/Ano Apresentação:",
                                 "Mês/Ano Atendimento",
                                 "QUEX Executante",
                                 "CNS do Paciente",
                                 "Data de Admissão",
                                 "Equipe",
                                 "Página : 1",
                                 "Página : 2",
                                 "12/2023",
                                 "31/12/2023",
                                 "NOME DO PACIENTE NÃO INFORMADO",
                                 "AÇÃO SEM PROCEDIMENTO"})
        QVERIFY2(t.contains(QString::fromUtf8(esperado)), esperado);
    // The session's movement month appears in its formatted form.
    QVERIFY(t.contains(domain::FormatarCompetencia(movimento)));
    // CPF patients by their CPF, each in its own group; the zero CNS never shows.
    QCOMPARE(t.count("11111111111"), 1);
    QCOMPARE(t.count("22222222222"), 1);
    QVERIFY(!t.contains(kZeros));
    // A code stored twice prints twice; the long description whole.
    QCOMPARE(t.count(QRegularExpression("\\b0002\\b")), 2);
    QVERIFY(t.contains(longa().trimmed()));
}

void TstReports::aStopKeepsNoFile()
{
    TestHome home;
    fixture(home.db());
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("erros.pdf");
    // A file already at the target path must come through an interrupted run untouched.
    QFile antigo(arquivo);
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    antigo.write("anterior");
    antigo.close();
    LinhasErros fonte(home.db(), {});
    Parar parar;
    const ResultadoPdf pdf = GravarPdf(RelatorioErros({}), fonte, arquivo, &parar);
    QVERIFY(!pdf.concluido());
    QVERIFY(pdf.impressao.interrompida);
    QFile depois(arquivo);
    QVERIFY(depois.open(QIODevice::ReadOnly));
    QCOMPARE(depois.readAll(), QByteArray("anterior"));
    // No partial or temporary file is left next to the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"erros.pdf"});
}

void TstReports::everyBandInItsPlace()
{
    // Three groups of one detail and 30 sub-details on small pages: page
    // headers and footers on each page, a group header per group, the
    // summary once after the last row.
    Relatorio r;
    r.papel = QPageSize::A6;
    r.orientacao = QPageLayout::Landscape;
    r.cabecalhoPagina.elementos << Campo(
        0, 0, 100, 5, [](const Contexto &c) { return QStringLiteral("Cabeçalho %1").arg(c.pagina); });
    r.cabecalhoPagina.alturaMm = 6;
    r.chaveGrupo = [](const Linha &l) { return l[0]; };
    r.cabecalhoGrupo.elementos << Campo(0, 0, 100, 5, [](const Contexto &c) { return "Grupo " + (*c.linha)[0]; });
    r.cabecalhoGrupo.alturaMm = 5;
    r.detalhe.elementos << Coluna(2, 0, 100, 4, 1);
    r.detalhe.alturaMm = 4;
    r.subDetalhe.elementos << Campo(6, 0, 100, 4, [](const Contexto &c) { return "item " + (*c.linha)[1]; });
    r.subDetalhe.alturaMm = 4;
    r.subDetalhe.fundos = {Qt::white, QColor(192, 192, 192)};
    r.rodapePagina.elementos << Campo(0, 0, 100, 5,
                                      [](const Contexto &c) { return QStringLiteral("Rodapé %1").arg(c.pagina); });
    r.rodapePagina.alturaMm = 5;
    r.resumo.elementos << Campo(0, 0, 100, 5,
                                [](const Contexto &c) { return QStringLiteral("Total: %1 linhas").arg(c.linhas); });
    r.resumo.alturaMm = 5;
    LinhasFixas fonte;
    for (const char *g : {"A", "B", "C"}) {
        // Each group's rows are tagged 0 for its one detail and 1 for its 30 sub-details, so the
        // source holds 3 × (1 + 30) = 93 rows.
        fonte.linhas.append({{g, QStringLiteral("detalhe %1").arg(g)}, 0});
        for (int i = 0; i < 30; ++i)
            fonte.linhas.append({{g, QStringLiteral("%1%2").arg(g).arg(i)}, 1});
    }
    QTemporaryDir dir;
    const ResultadoPdf pdf = GravarPdf(r, fonte, dir.filePath("bandas.pdf"));
    QVERIFY(pdf.concluido());
    // Every source row counts as a printed line: 93.
    QCOMPARE(pdf.impressao.linhas, 93);
    QVERIFY(pdf.impressao.paginas >= 4);
    const QString t = semQuebras(pdfTexto(dir.filePath("bandas.pdf")));
    if (t.isEmpty())
        QSKIP("pdftotext not installed");
    // The trailing blank keeps Cabeçalho 1 from also matching Cabeçalho 10 and later pages.
    for (int p = 1; p <= pdf.impressao.paginas; ++p) {
        QCOMPARE(t.count(QStringLiteral("Cabeçalho %1 ").arg(p)), 1);
        QCOMPARE(t.count(QStringLiteral("Rodapé %1 ").arg(p)), 1);
    }
    for (const char *g : {"A", "B", "C"}) {
        QCOMPARE(t.count(QStringLiteral("Grupo %1 ").arg(g)), 1);
        QCOMPARE(t.count(QStringLiteral("detalhe %1 ").arg(g)), 1);
    }
    // 90 = 3 groups × 30 sub-detail items.
    QCOMPARE(t.count(QRegularExpression("item [ABC]\\d+ ")), 90);
    QCOMPARE(t.count("Total: 93 linhas"), 1);
    // The summary comes after the last row, before the last footer.
    QVERIFY(t.indexOf("item C29 ") < t.indexOf("Total: 93 linhas"));
    QVERIFY(t.indexOf("Total: 93 linhas") < t.indexOf(QStringLiteral("Rodapé %1").arg(pdf.impressao.paginas)));
}

void TstReports::pageBreaks()
{
    // 79 mm for rows under a 6 mm page header: a group of 17 rows of 4 mm
    // leaves 6 mm, room for the next group's header but not for its first
    // row, so both go to the next page. A text taller than a page is cut at
    // its foot and the next row starts a new page.
    Relatorio r;
    r.papel = QPageSize::A6;
    r.orientacao = QPageLayout::Landscape;
    r.cabecalhoPagina.alturaMm = 6;
    r.cabecalhoPagina.elementos << Campo(
        0, 0, 100, 5, [](const Contexto &c) { return QStringLiteral("Cabeçalho %1").arg(c.pagina); });
    r.chaveGrupo = [](const Linha &l) { return l[0]; };
    r.cabecalhoGrupo.alturaMm = 5;
    r.cabecalhoGrupo.elementos << Campo(0, 0, 100, 5, [](const Contexto &c) { return "Grupo " + (*c.linha)[0]; });
    r.detalhe.alturaMm = 4;
    r.detalhe.elementos << TextoQuebrado(2, 0, 120, 4, [](const Contexto &c) { return (*c.linha)[1]; });
    LinhasFixas fonte;
    for (int i = 0; i < 17; ++i)
        fonte.linhas.append({{"A", QStringLiteral("a%1").arg(i)}, 0});
    fonte.linhas.append({{"B", "b0"}, 0});
    // About 16,000 characters of repeated words in one row, far taller than a page.
    fonte.linhas.append({{"C", QStringLiteral("PALAVRA ").repeated(2000).trimmed()}, 0});
    fonte.linhas.append({{"D", "depois"}, 0});
    QTemporaryDir dir;
    const ResultadoPdf pdf = GravarPdf(r, fonte, dir.filePath("quebras.pdf"));
    QVERIFY(pdf.concluido());
    const QString texto = pdfTexto(dir.filePath("quebras.pdf"));
    if (texto.isEmpty())
        QSKIP("pdftotext not installed");
    // pdftotext ends each page with a form feed; splitting on it and dropping empty pieces leaves
    // one string per page.
    QStringList paginas = texto.split(u'\f');
    paginas.removeAll(QString());
    QCOMPARE(pdf.impressao.paginas, 4);
    QCOMPARE(paginas.size(), 4);
    // Four pages: group A, then B with its header, then C's cut text alone, then D.
    QVERIFY(paginas[0].contains("a16") && !paginas[0].contains("Grupo B"));
    QVERIFY(paginas[1].contains("Grupo B") && paginas[1].contains("b0"));
    QVERIFY(paginas[2].contains("Grupo C") && !paginas[2].contains("depois"));
    QVERIFY(paginas[3].contains("Grupo D") && paginas[3].contains("depois"));
}

int main(int argc, char **argv)
{
    // The pages are measured with real fonts, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A GUI application object is needed for font measurement; QTest::qExec then runs the slots
    // with the command-line options.
    QGuiApplication app(argc, argv);
    TstReports t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reports.moc"
