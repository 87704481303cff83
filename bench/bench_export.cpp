// Production file export benchmark. Builds an installation with a national
// table kit and one processing month of care records (50,000 records of six
// actions at scale 1, home care and psychosocial care, some delivered late),
// every record marked clean so the whole month goes out. Then it measures, in
// one run on the same database:
//   - the floor: one cursor reading the same rows (each record joined with
//     its actions, in the file's order) and the same amount of bytes written
//     by a plain buffered writer, columns copied as they come;
//   - the export: the writer (header, record and action lines with their
//     controls, the admitted-procedure check), the stamps of the records
//     written and the commit; the month's check is not part of it;
// then the file is imported into a fresh installation (same kit, same month):
//   - the floor: the same rows inserted by two bare prepared statements in one
//     transaction (the lines cut into columns as the import cuts them);
//   - the import: the whole file checked, then every record tested for a
//     duplicate, numbered, inserted with its registry row and its actions
//     (admitted procedures only), committed; with the peak memory it added;
// and all of it again with ten times the records in a fresh installation, to
// see that export and import grow with the month and no faster. Each figure is the
// best of a few alternating repetitions. A missed goal prints "GOAL MISSED"
// but the exit status stays 0.
//
//   bench_export [work-folder [scale]]
#include "bench_support.h"
#include "installation_generator.h"
#include "kit_generator.h"

#include "core/app/DataModule.h"
#include "core/base/SafeOutput.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordKey.h"
#include "core/domain/ValueRules.h"
#include "core/exchange/Export.h"
#include "core/exchange/Import.h"
#include "core/reference/KitImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

const QString &kMes = bench::kMesGerado;
constexpr int kRegistrosPorMes = 50000;
constexpr double kRazaoMaxima = 2.0;
constexpr double kCrescimentoMaximo = 12.0;

struct Leitura {
    qint64 linhas = 0, bytes = 0;
};

// One cursor per instrument over each selected record joined with its
// actions, in the file's order; every column's bytes copied into fixed-width
// lines and written through stdio.
Leitura piso(db::Connection &c, const QString &arquivo)
{
    Leitura l;
    std::FILE *f = std::fopen(arquivo.toLocal8Bit().constData(), "wb");
    if (!f)
        qFatal("cannot write %s", qPrintable(arquivo));
    db::Work work(c);
    const QString juncao = QStringLiteral(" FROM S_QOX_AD H LEFT JOIN S_QOX_AD_ACOES A ON A.NU_ATENDIMENTO = "
                                          "H.NU_ATENDIMENTO AND A.DT_COMPETENCIA = H.DT_COMPETENCIA AND "
                                          "A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE AND A.DT_INICIO = H.DT_INICIO "
                                          "AND A.TP_INSTRUMENTO = H.TP_INSTRUMENTO AND ")
                           + domain::JuncaoPaciente(QStringLiteral("H"), QStringLiteral("A"));
    const QString ordem = QStringLiteral(" ORDER BY H.DT_COMPETENCIA, H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, "
                                         "H.CO_CPF_PACIENTE, H.DT_INICIO, H.NU_ATENDIMENTO, H.RDB$DB_KEY, "
                                         "A.DT_REALIZACAO, A.CO_ACAO, A.RDB$DB_KEY");
    const QString selecoes[] = {
        QStringLiteral(" WHERE H.DT_MOVIMENTO = :M AND H.DT_COMPETENCIA >= :MINIMO AND H.FL_ERRO = 'N' "
                       "AND H.TP_INSTRUMENTO = 'AD'"),
        QStringLiteral(" WHERE H.DT_COMPETENCIA = :M AND H.FL_ERRO = 'N' AND H.TP_INSTRUMENTO = 'PSI'"),
    };
    QByteArray buffer;
    for (int instrumento = 0; instrumento < 2; ++instrumento) {
        db::Statement s(c, QStringLiteral("SELECT H.RDB$DB_KEY, H.*, A.*") + juncao + selecoes[instrumento] + ordem);
        s.bind(QStringLiteral("M"), kMes);
        if (instrumento == 0)
            s.bind(QStringLiteral("MINIMO"), domain::SomarMesesCompetencia(kMes, -3));
        s.execute();
        const int inicioAcao = s.column(QStringLiteral("CO_EQUIPE")) - 5;  // A.* starts with the key columns
        QByteArray anterior;
        while (s.next()) {
            if (s.bytes(0) != anterior) {
                anterior = s.bytes(0).toByteArray();
                const qsizetype inicio = buffer.size();
                for (int i = 1; i < inicioAcao; ++i)
                    buffer.append(s.bytes(i));
                buffer.resize(inicio + (instrumento ? 404 : 375), ' ');
                buffer.append("\r\n");
                ++l.linhas;
            }
            if (s.isNull(inicioAcao))
                continue;
            const qsizetype inicio = buffer.size();
            for (int i = inicioAcao; i < s.columnCount(); ++i)
                buffer.append(s.bytes(i));
            buffer.resize(inicio + (instrumento ? 108 : 122), ' ');
            buffer.append("\r\n");
            ++l.linhas;
            if (buffer.size() >= (1 << 16)) {
                std::fwrite(buffer.constData(), 1, size_t(buffer.size()), f);
                l.bytes += buffer.size();
                buffer.clear();
            }
        }
    }
    std::fwrite(buffer.constData(), 1, size_t(buffer.size()), f);
    l.bytes += buffer.size();
    std::fclose(f);
    work.commit();
    return l;
}

struct Exportacao {
    exchange::TotaisExportacao totais;
    qint64 bytes = 0;
    double escrita = 0, gravacao = 0;  // the parts of one export
};

// What the export does once the month is checked: the file written aside,
// the records stamped, the file flushed, synced and put in place, and the
// stamps committed.
Exportacao exportar(TestHome &inst, const QString &arquivo)
{
    Exportacao e;
    exchange::tClsExportar exportador(inst.db(), inst.notifier, kMes);
    base::SaidaSegura saida(arquivo);
    if (!saida.abrir())
        qFatal("cannot write %s", qPrintable(arquivo));
    QElapsedTimer t;
    t.start();
    db::Work work(inst.db());
    const QDateTime agora = QDateTime::currentDateTime();
    exportador.GerarArquivo(saida.dispositivo(), app::kVersaoPrograma, agora,
                            agora.toString(QStringLiteral("yyyyMMdd")));
    e.escrita = t.nsecsElapsed() / 1e9;
    if (!saida.terminar() || !saida.colocar())
        qFatal("the file could not take its name: %s", qPrintable(saida.erro()));
    e.bytes = saida.tamanho();
    work.commit();
    saida.confirmar();
    e.gravacao = t.nsecsElapsed() / 1e9 - e.escrita;
    e.totais = exportador.Totais();
    return e;
}

struct Medida {
    double piso = 0, exportacao = 0;
    Leitura leitura;
    Exportacao resultado;
    QString arquivo;  // the file exported
};

// ---- import ----------------------------------------------------------------------

// The file's record and action lines inserted by two prepared statements, cut
// into the columns the import fills; one transaction.
qint64 pisoImportacao(db::Connection &c, const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(arquivo));
    db::Work work(c);
    QHash<QString, std::shared_ptr<db::Statement>> instrucoes;
    auto inserir = [&](const char *tabela, const QList<std::pair<const char *, QString>> &colunas) {
        QStringList nomes, valores;
        for (const auto &[nome, valor] : colunas) {
            nomes << QString::fromLatin1(nome);
            valores << QStringLiteral(":v") + QString::fromLatin1(nome);
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QString::fromLatin1(tabela), nomes.join(u','), valores.join(u','));
        auto &s = instrucoes[sql];
        if (!s)
            s = std::make_shared<db::Statement>(c, sql);
        int i = 0;
        for (const auto &par : colunas)
            s->bindAt(i++, par.second);
        s->execute();
    };
    qint64 linhas = 0, numero = 0;
    char buf[512];
    qint64 n;
    while ((n = f.readLine(buf, sizeof buf)) > 0) {
        QByteArrayView l(buf, n);
        while (!l.isEmpty() && (l.back() == '\n' || l.back() == '\r'))
            l.chop(1);
        if (l.startsWith("04") || l.startsWith("15")) {
            auto colunas = exchange::LerAtendimento(l).colunas;
            colunas.prepend({"NU_ATENDIMENTO", QString::number(++numero)});
            colunas.append({"DT_MOVIMENTO", kMes});
            inserir("S_QOX_AD", colunas);
        } else if (l.startsWith("05") || l.startsWith("16")) {
            auto colunas = exchange::LerAcao(l).colunas;
            colunas.prepend({"NU_ATENDIMENTO", QString::number(numero)});
            inserir("S_QOX_AD_ACOES", colunas);
        } else {
            continue;
        }
        ++linhas;
    }
    work.commit();
    return linhas;
}

struct MedidaImportacao {
    double piso = 0, importacao = 0, picoMib = 0;
    exchange::ResultadoImportacao resultado;
};

MedidaImportacao medirImportacao(const QString &pasta, const bench::KitGerado &kit, const QString &arquivo)
{
    MedidaImportacao m;
    QElapsedTimer t;
    {
        TestHome piso(pasta + QStringLiteral("/floor"), kMes);
        ::sync();
        t.start();
        pisoImportacao(piso.db(), arquivo);
        m.piso = t.nsecsElapsed() / 1e9;
    }
    TestHome inst(pasta + QStringLiteral("/import"), kMes);
    const reference::ResultadoImportacaoKit k = reference::ImportarKit(inst.db(), kit.pasta, kMes);
    if (k.situacao != base::Situacao::Concluido)
        qFatal("kit import failed: %s", qPrintable(k.mensagem));
    // The procedures the generated care draws on come with the installation, not the kit.
    QList<QStringList> procedimentos;
    NoBancoDaPasta(pasta, [&](db::Connection &origem) {
        db::Statement s(origem, QStringLiteral("SELECT PA_CMP, PA_ID, PA_DOC, PA_DV FROM S_PA"));
        s.execute();
        while (s.next())
            procedimentos.append({s.text(0), s.text(1), s.text(2), s.text(3)});
    });
    {
        db::Work work(inst.db());
        db::Statement existe(inst.db(), QStringLiteral("SELECT 1 FROM S_PA WHERE PA_CMP = :C AND PA_ID = :I"));
        db::Statement inserir(
            inst.db(), QStringLiteral("INSERT INTO S_PA (PA_CMP, PA_ID, PA_DOC, PA_DV) VALUES (:C, :I, :D, :V)"));
        for (const QStringList &p : std::as_const(procedimentos)) {
            existe.bind({{QStringLiteral("C"), p[0]}, {QStringLiteral("I"), p[1]}}).execute();
            if (existe.next()) {
                existe.close();
                continue;
            }
            inserir
                .bind({{QStringLiteral("C"), p[0]},
                       {QStringLiteral("I"), p[1]},
                       {QStringLiteral("D"), p[2]},
                       {QStringLiteral("V"), p[3]}})
                .execute();
        }
        work.commit();
    }
    ::sync();
    const bench::InicioPico inicio = bench::ZerarPico();
    t.restart();
    exchange::tClsImportar importador(inst.db(), inst.dm->params(), inst.notifier, kMes);
    m.resultado = importador.ImportarArquivo(arquivo);
    m.importacao = t.nsecsElapsed() / 1e9;
    m.picoMib = double(bench::statusKb("VmHWM:") - inicio.antesKb) / 1024.0;
    if (!m.resultado.concluido())
        qFatal("the import failed: %s %s", qPrintable(m.resultado.mensagem), qPrintable(m.resultado.detalhe));
    linha(QStringLiteral("  import: floor %1 s, import %2 s (%3 records, %4 actions, %5 listed), memory added %6 MiB")
              .arg(seg(m.piso), seg(m.importacao))
              .arg(m.resultado.registros)
              .arg(m.resultado.acoes)
              .arg(m.resultado.listados)
              .arg(QString::number(m.picoMib, 'f', 1)));
    return m;
}

Medida medir(const QString &nome, const QString &pasta, const bench::KitGerado &kit, int fator, double escala,
             int registros, int vezes)
{
    Medida m;
    TestHome inst(pasta, kMes);
    const reference::ResultadoImportacaoKit k = reference::ImportarKit(inst.db(), kit.pasta, kMes);
    if (k.situacao != base::Situacao::Concluido)
        qFatal("kit import failed: %s", qPrintable(k.mensagem));
    const bench::InstalacaoGerada gerada = bench::GerarInstalacao(inst.db(), fator, escala, registros);
    // The check is not measured: the whole month is taken as clean.
    inst.db().execute(QStringLiteral("UPDATE S_QOX_AD SET FL_ERRO = 'N'"));
    inst.db().commit();
    linha(QStringLiteral("%1: %2 records (%3 home care, %4 psychosocial, %5 delivered late), %6 actions; generated "
                         "in %7 s")
              .arg(nome)
              .arg(gerada.movimento.registros)
              .arg(gerada.movimento.ad)
              .arg(gerada.movimento.psi)
              .arg(gerada.movimento.atrasados)
              .arg(gerada.movimento.acoes)
              .arg(seg(gerada.segundosMovimento)));

    auto assentar = [&] {
        inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD"));
        inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD_ACOES"));
        inst.db().commit();
        ::sync();
    };
    QStringList pisos, exportacoes;
    m.piso = m.exportacao = 1e99;
    QElapsedTimer t;
    for (int v = 0; v < vezes; ++v) {
        assentar();
        t.start();
        m.leitura = piso(inst.db(), pasta + QStringLiteral("/piso.txt"));
        const double p = t.nsecsElapsed() / 1e9;
        m.piso = std::min(m.piso, p);
        pisos << seg(p);

        assentar();
        t.restart();
        m.arquivo = pasta + QStringLiteral("/AABENCH.JUN");
        m.resultado = exportar(inst, m.arquivo);
        const double e = t.nsecsElapsed() / 1e9;
        m.exportacao = std::min(m.exportacao, e);
        exportacoes << seg(e);
    }
    const exchange::TotaisExportacao &x = m.resultado.totais;
    linha(QStringLiteral("  floor %1 s (%2 lines, %3 bytes); export %4 s (%5 records, %6 action lines, %7 bytes)")
              .arg(pisos.join(QStringLiteral(", ")))
              .arg(m.leitura.linhas)
              .arg(m.leitura.bytes)
              .arg(exportacoes.join(QStringLiteral(", ")))
              .arg(x.registros)
              .arg(x.acoes)
              .arg(m.resultado.bytes));
    linha(QStringLiteral("  last export: stamps and lines %1 s, file in place and commit %2 s")
              .arg(seg(m.resultado.escrita), seg(m.resultado.gravacao)));
    return m;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const PastaDeTrabalho pasta(app.arguments());
    const double escala = pasta.escala;

    QElapsedTimer t;
    t.start();
    const bench::KitGerado kit = bench::GerarKit(pasta.base + QStringLiteral("/kit"), kMes, escala);
    linha(QStringLiteral("kit: %1 records in %2 files (generated in %3 s)")
              .arg(kit.registros)
              .arg(kit.arquivos.size())
              .arg(seg(t.nsecsElapsed() / 1e9)));

    const int registros = std::max(1, int(kRegistrosPorMes * escala));
    const Medida pequeno = medir(QStringLiteral("month of %1 records").arg(registros),
                                 pasta.base + QStringLiteral("/small"), kit, 1, escala, registros, 3);
    linha(QStringLiteral("export: %1 s, floor %2 s, ratio %3 (goal <= %4)")
              .arg(seg(pequeno.exportacao), seg(pequeno.piso), seg(razao(pequeno.exportacao, pequeno.piso)),
                   QString::number(kRazaoMaxima, 'f', 1)));
    objetivo(pequeno.piso > 0 && pequeno.exportacao <= kRazaoMaxima * pequeno.piso, QStringLiteral("export too slow"));
    const MedidaImportacao importacaoPequena =
        medirImportacao(pasta.base + QStringLiteral("/small"), kit, pequeno.arquivo);
    linha(QStringLiteral("import: %1 s, floor %2 s, ratio %3 (goal <= %4)")
              .arg(seg(importacaoPequena.importacao), seg(importacaoPequena.piso),
                   seg(razao(importacaoPequena.importacao, importacaoPequena.piso)),
                   QString::number(kRazaoMaxima, 'f', 1)));
    objetivo(importacaoPequena.piso > 0 && importacaoPequena.importacao <= kRazaoMaxima * importacaoPequena.piso,
             QStringLiteral("import too slow"));

    const Medida grande = medir(QStringLiteral("month of %1 records").arg(registros * 10),
                                pasta.base + QStringLiteral("/large"), kit, 10, escala, registros * 10, 2);
    linha(QStringLiteral("export at ten times the records: %1 s, floor %2 s, ratio %3 (information)")
              .arg(seg(grande.exportacao), seg(grande.piso), seg(razao(grande.exportacao, grande.piso))));
    const double crescimento = razao(grande.exportacao, pequeno.exportacao);
    linha(
        QStringLiteral("growth: ten times the records take %1 times as long (goal <= %2; the floor grew %3 times)")
            .arg(seg(crescimento), QString::number(kCrescimentoMaximo, 'f', 0), seg(razao(grande.piso, pequeno.piso))));
    objetivo(crescimento > 0 && crescimento <= kCrescimentoMaximo, QStringLiteral("export grows too fast"));

    const MedidaImportacao importacaoGrande =
        medirImportacao(pasta.base + QStringLiteral("/large"), kit, grande.arquivo);
    const double crescimentoImportacao = razao(importacaoGrande.importacao, importacaoPequena.importacao);
    linha(QStringLiteral("import growth: ten times the records take %1 times as long (goal <= %2; the floor grew %3 "
                         "times); memory added %4 MiB against %5 MiB")
              .arg(seg(crescimentoImportacao), QString::number(kCrescimentoMaximo, 'f', 0),
                   seg(razao(importacaoGrande.piso, importacaoPequena.piso)),
                   QString::number(importacaoGrande.picoMib, 'f', 1),
                   QString::number(importacaoPequena.picoMib, 'f', 1)));
    objetivo(crescimentoImportacao > 0 && crescimentoImportacao <= kCrescimentoMaximo,
             QStringLiteral("import grows too fast"));
    objetivo(importacaoGrande.picoMib <= 1.1 * importacaoPequena.picoMib + 8,
             QStringLiteral("import memory grows with the file"));
    return 0;
}
