// Error report benchmark. Fills an installation with 100,000 consistency
// error rows over 15,000 care records (patients by CNS and by CPF, catalogue
// texts from a few words to 300 characters; the first 10,000 rows in a month
// of their own) and measures, in the same run:
//   - the floor: the same text lines (group headers, codes, descriptions)
//     drawn with QPainter on a PDF QPrinter, from memory, without wrapping;
//   - the report written to PDF from the database: goal <= 3x the floor;
//   - the same report laid out in an offscreen preview widget: goal <= 3x the
//     floor, its memory reported (the widget keeps every page it shows);
//   - the peak memory of writing the PDF of all 100,000 rows and of the
//     month of 10,000, each in a child process that has first read the
//     table once (so the engine's bounded page cache is alike): goal <= 1.1x.
// Then the attendance list, mirror and preliminary extract (bench_attendance.cpp).
// A missed goal prints "GOAL MISSED" but the exit status stays 0.
//
//   bench_reports [work-folder [scale]]    (scale 1: 100,000 rows)
#include "bench_support.h"

#include "core/db/Statement.h"
#include "core/reports/ErrorReport.h"
#include "support/Documentos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <algorithm>

namespace bench {
void MedirAtendimentos(const QString &pastaBase, double escala);
int FilhoAtendimentos(const QStringList &args);
}  // namespace bench

namespace {

using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

const QString kMesPequeno = QStringLiteral("202312");
const QString kMes = QStringLiteral("202401");

// Catalogue-like texts, from short to the 300 characters a row can hold.
QStringList textos()
{
    QStringList t;
    const QString palavras = QStringLiteral(
        "O PROCEDIMENTO INFORMADO NÃO É COMPATÍVEL COM A OCUPAÇÃO DO PROFISSIONAL NA COMPETÊNCIA DA AÇÃO E DEVE SER "
        "REVISTO PELO ESTABELECIMENTO EXECUTANTE ANTES DA EXPORTAÇÃO DA PRODUÇÃO DO MÊS, CONFORME AS REGRAS DA "
        "TABELA NACIONAL VIGENTE PARA O INSTRUMENTO DE REGISTRO E A MODALIDADE DE ATENDIMENTO DO PACIENTE ");
    for (int n : {18, 35, 60, 90, 120, 160, 200, 250, 300})
        t << palavras.left(n).trimmed();
    return t;
}

// `linhas` rows over `registros` records; the first tenth of the rows in the
// small month.
void gerar(db::Connection &c, int linhas, int registros)
{
    db::Work work(c);
    db::Statement s(c, QStringLiteral("INSERT INTO S_ERROS_QOX_AD (DT_MOVIMENTO, NU_ATENDIMENTO, DT_COMPETENCIA, "
                                      "CO_QUEX, CO_CNS_PACIENTE, CO_CPF_PACIENTE, DT_INICIO, CO_ERRO, DS_DESCRICAO, "
                                      "FL_ORIGEM, TP_INSTRUMENTO) VALUES (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, "
                                      ":P9, :P10, :P11)"));
    const QStringList t = textos();
    const int porRegistro = std::max(1, linhas / registros);
    int registro = 0;
    for (int i = 0; i < linhas; ++i) {
        if (i > 0 && i % porRegistro == 0 && registro + 1 < registros)
            ++registro;
        const bool cpf = registro % 3 == 0;
        const QString mes = i < linhas / 10 ? kMesPequeno : kMes;
        s.bindAt(0, kMes)
            .bindAt(1, QString::number(registro + 1))
            .bindAt(2, mes)
            .bindAt(3, QStringLiteral("%1").arg(1000000 + registro % 40))
            .bindAt(4, cpf ? QStringLiteral("000000000000000") : CnsDeTeste(registro))
            .bindAt(5, cpf ? CpfDeTeste(registro) : QStringLiteral("00000000000"))
            .bindAt(6, mes + QStringLiteral("%1").arg(1 + registro % 28, 2, 10, QLatin1Char('0')))
            .bindAt(7, QStringLiteral("%1").arg(1 + (i * 7) % 130, 4, 10, QLatin1Char('0')))
            .bindAt(8, t[(i * 5) % t.size()])
            .bindAt(9, i % 2 ? QStringLiteral("I") : QStringLiteral("C"))
            .bindAt(10, registro % 5 ? QStringLiteral("AD") : QStringLiteral("PSI"))
            .execute();
    }
    work.commit();
}

struct LinhaPiso {
    QString grupo, codigo, descricao;
};

QList<LinhaPiso> lerParaPiso(db::Connection &c)
{
    QList<LinhaPiso> out;
    reports::LinhasErros fonte(c, {});
    reports::Linha l;
    QString anterior;
    while (fonte.proxima(l)) {
        QString grupo = l[reports::ErroCompetencia] + u' ' + l[reports::ErroQuex] + u' '
                        + reports::PacienteDoErro(l[reports::ErroCns], l[reports::ErroCpf]) + u' '
                        + l[reports::ErroInicio];
        out.append({grupo == anterior ? QString() : grupo, l[reports::ErroCodigo], l[reports::ErroDescricao]});
        anterior = grupo;
    }
    c.commit();
    return out;
}

// The floor: every text line of the report drawn at fixed positions, no
// database, no measuring, no wrapping.
double piso(const QList<LinhaPiso> &linhas, const QString &arquivo)
{
    QElapsedTimer t;
    t.start();
    QPrinter p(QPrinter::HighResolution);
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(arquivo);
    p.setFullPage(true);
    p.setPageSize(QPageSize(QPageSize::Letter));
    QPainter pintor(&p);
    pintor.setFont(reports::Fonte(reports::Papel::Texto));
    const double mm = p.logicalDpiY() / 25.4;
    double y = 50 * mm;
    for (const LinhaPiso &l : linhas) {
        if (!l.grupo.isEmpty()) {
            pintor.drawText(QPointF(10 * mm, y), l.grupo);
            y += 7.5 * mm;
        }
        pintor.drawText(QPointF(14 * mm, y), l.codigo);
        pintor.drawText(QPointF(28 * mm, y), l.descricao);
        y += 4.5 * mm;
        if (y > 265 * mm) {
            p.newPage();
            pintor.drawText(QPointF(10 * mm, 10 * mm), QStringLiteral("Relatório de Erros de Consistência"));
            y = 50 * mm;
        }
    }
    pintor.end();
    return t.elapsed() / 1000.0;
}

// A child: the PDF of the month (or of every row), its peak memory reported.
int filho(const QString &pasta, const QString &mes)
{
    bool ok = false;
    bench::InicioPico inicio;
    NoBancoDaPasta(pasta, [&](db::Connection &c) {
        reports::FiltroErros f;
        f.competencia = mes;
        // The engine's page cache is bounded but fills with the pages read:
        // one pass over the table first fills it alike for both sizes, so
        // what is compared is the report's own memory.
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM S_ERROS_QOX_AD WHERE DS_DESCRICAO <> ''"));
        inicio = bench::ZerarPico();
        reports::LinhasErros fonte(c, f);
        ok = reports::GravarPdf(reports::RelatorioErros({}), fonte, pasta + QStringLiteral("/pico.pdf")).concluido();
    });
    bench::InformarPico(inicio, ok);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--pico"))
        return filho(args.value(2), args.value(3));
    if (args.value(1).startsWith(QLatin1String("--pico-")))
        return bench::FilhoAtendimentos(args);

    const PastaDeTrabalho pasta(args);
    const int linhas = std::max(1000, int(100000 * pasta.escala));
    const int registros = std::max(100, linhas * 15 / 100);
    const QString casa = pasta.base + QStringLiteral("/reports");
    double tPiso = 1e99, tPdf = 1e99, tPrevia = 1e99;
    qint64 paginas = 0, paginasPrevia = 0, kbPrevia = 0;
    {
        TestHome inst(casa, kMes);
        db::Connection &c = inst.db();
        QElapsedTimer t;
        t.start();
        gerar(c, linhas, registros);
        linha(QStringLiteral("generated %1 error rows over %2 records in %3")
                  .arg(linhas)
                  .arg(registros)
                  .arg(seg(t.elapsed() / 1000.0) + QStringLiteral(" s")));
        const QList<LinhaPiso> texto = lerParaPiso(c);
        const reports::Relatorio r = reports::RelatorioErros(reports::LerCabecalhoErros(c, kMes));

        // Best of three, alternating.
        for (int rep = 0; rep < 3; ++rep) {
            tPiso = std::min(tPiso, piso(texto, casa + QStringLiteral("/piso.pdf")));

            t.restart();
            reports::LinhasErros fonte(c, {});
            const reports::ResultadoPdf pdf = reports::GravarPdf(r, fonte, casa + QStringLiteral("/erros.pdf"));
            tPdf = std::min(tPdf, t.elapsed() / 1000.0);
            paginas = pdf.impressao.paginas;
            c.commit();
            if (!pdf.concluido())
                linha(QStringLiteral("  the report failed: ") + pdf.mensagem);
        }
        for (int rep = 0; rep < 2; ++rep) {
            const qint64 antes = bench::statusKb("VmRSS:");
            QPrinter impressora(QPrinter::HighResolution);
            impressora.setFullPage(true);
            QPrintPreviewWidget previa(&impressora);
            QObject::connect(&previa, &QPrintPreviewWidget::paintRequested, [&](QPrinter *p) {
                reports::LinhasErros fonte(c, {});
                reports::Imprimir(r, fonte, *p);
            });
            t.restart();
            previa.updatePreview();
            tPrevia = std::min(tPrevia, t.elapsed() / 1000.0);
            paginasPrevia = previa.pageCount();
            kbPrevia = std::max(kbPrevia, bench::statusKb("VmRSS:") - antes);
            c.commit();
        }
        inst.dm->DesconectarBanco();
    }
    linha(QStringLiteral("  floor %1; PDF %2 (%3 pages); preview %4 (%5 pages, %6 MiB held)")
              .arg(seg(tPiso) + QStringLiteral(" s"), seg(tPdf) + QStringLiteral(" s"))
              .arg(paginas)
              .arg(seg(tPrevia) + QStringLiteral(" s"))
              .arg(paginasPrevia)
              .arg(kbPrevia / 1024.0, 0, 'f', 1));
    linha(QStringLiteral("report to PDF: %1 of the floor (goal <= 3)").arg(razao(tPdf, tPiso), 0, 'f', 2));
    objetivo(tPdf <= 3 * tPiso, QStringLiteral("the PDF is too slow"));
    linha(QStringLiteral("preview laid out: %1 of the floor (goal <= 3)").arg(razao(tPrevia, tPiso), 0, 'f', 2));
    objetivo(tPrevia <= 3 * tPiso, QStringLiteral("the preview is too slow"));

    const bench::Pico pequeno = bench::medirPico({QStringLiteral("--pico"), casa, kMesPequeno});
    const bench::Pico grande = bench::medirPico({QStringLiteral("--pico"), casa, QString()});
    linha(QStringLiteral("peak memory writing the PDF: %1 MiB for %2 rows, %3 MiB for %4: %5 (goal <= 1.1)")
              .arg(pequeno.mib, 0, 'f', 1)
              .arg(linhas / 10)
              .arg(grande.mib, 0, 'f', 1)
              .arg(linhas)
              .arg(razao(grande.mib, pequeno.mib), 0, 'f', 3));
    objetivo(pequeno.mib > 0 && grande.mib > 0 && grande.mib <= 1.1 * pequeno.mib,
             QStringLiteral("the report's memory grows with its rows"));

    bench::MedirAtendimentos(pasta.base, pasta.escala);
    return 0;
}
