// Consistency run benchmark. Builds an installation as a manager holds it: a
// national table kit of real size, the national postal codes and teams, the
// reference rows its own care needs, a few earlier processing months, and one
// processing month of care records (5,000 records of six actions, home care
// and psychosocial care, some delivered late, many continuing earlier months,
// about one in seven with faults of many kinds). Then it measures, in one run
// on the same database:
//   - the floor: in one transaction, every record of the month and every
//     action of those records read once, and one FL_ERRO update per record by
//     its key (statements prepared once);
//   - the month run (ClsConsistencia::ConsistirProducao) over the same month;
// and the same again with ten times the records in a fresh installation, to
// see that the run grows with the month and no faster (skipped when the first
// run is already far over its goal). Each figure is the best of a few
// alternating repetitions (a run can be repeated: it empties the error table
// and checks every record again). The month's error codes are listed, to show
// what the data exercises. A missed goal prints "GOAL MISSED" but the exit
// status stays 0.
//
//   bench_consistency [work-folder [scale]]    (scale 1 is a real kit and a
//   5,000-record month; a kept work folder holds the kit and the databases)
#include "bench_support.h"
#include "installation_generator.h"
#include "kit_generator.h"

#include "core/consistency/Catalogue.h"
#include "core/consistency/Engine.h"
#include "core/db/Statement.h"
#include "core/domain/CareRecordStore.h"
#include "core/domain/ValueRules.h"
#include "core/reference/KitImport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using bench::ContaProgresso;
using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;
using domain::RegistroAcao;
using domain::RegistroAtendimento;

const QString &kMes = bench::kMesGerado;
constexpr int kRegistrosPorMes = 5000;
constexpr double kRazaoMaxima = 2.0;
constexpr double kCrescimentoMaximo = 12.0;

// ---- floor -------------------------------------------------------------------

struct Leitura {
    qint64 registros = 0, acoes = 0, caracteres = 0;
};

// Every record of the month and every action of those records read once (each
// column as text), one FL_ERRO update per record by its key; one transaction.
Leitura piso(db::Connection &c)
{
    Leitura l;
    db::Work work(c);
    const QString ordem = QStringLiteral(" WHERE H.DT_MOVIMENTO = :DT_MOVIMENTO ORDER BY H.DT_COMPETENCIA, "
                                         "H.CO_QUEX_EXECUTANTE, H.CO_CNS_PACIENTE, H.DT_INICIO, H.RDB$DB_KEY");
    db::Statement registros(c, QStringLiteral("SELECT H.*, H.RDB$DB_KEY AS LINHA FROM S_QOX_AD H") + ordem);
    db::Statement acoes(c,
                        QStringLiteral("SELECT H.RDB$DB_KEY, A.* FROM S_QOX_AD H JOIN S_QOX_AD_ACOES A "
                                       "ON A.NU_ATENDIMENTO = H.NU_ATENDIMENTO AND A.DT_COMPETENCIA = H.DT_COMPETENCIA "
                                       "AND A.CO_QUEX_EXECUTANTE = H.CO_QUEX_EXECUTANTE "
                                       "AND A.CO_CNS_PACIENTE = H.CO_CNS_PACIENTE "
                                       "AND A.CO_CPF_PACIENTE = H.CO_CPF_PACIENTE AND A.DT_INICIO = H.DT_INICIO "
                                       "AND A.TP_INSTRUMENTO = H.TP_INSTRUMENTO")
                            + ordem + QStringLiteral(", A.RDB$DB_KEY"));
    db::Statement marcar(c,
                         QStringLiteral("UPDATE S_QOX_AD SET FL_ERRO = :FL_ERRO WHERE NU_ATENDIMENTO = :NU_ATENDIMENTO "
                                        "AND DT_COMPETENCIA = :DT_COMPETENCIA AND CO_QUEX_EXECUTANTE = :CO_QUEX "
                                        "AND CO_CNS_PACIENTE = :CO_CNS_PACIENTE AND CO_CPF_PACIENTE = :CO_CPF_PACIENTE "
                                        "AND DT_INICIO = :DT_INICIO AND TP_INSTRUMENTO = :TP_INSTRUMENTO"));
    registros.bind(QStringLiteral("DT_MOVIMENTO"), kMes).execute();
    acoes.bind(QStringLiteral("DT_MOVIMENTO"), kMes).execute();
    const int linha = registros.column(QStringLiteral("LINHA"));
    const int chave[] = {
        registros.column(QStringLiteral("NU_ATENDIMENTO")),     registros.column(QStringLiteral("DT_COMPETENCIA")),
        registros.column(QStringLiteral("CO_QUEX_EXECUTANTE")), registros.column(QStringLiteral("CO_CNS_PACIENTE")),
        registros.column(QStringLiteral("CO_CPF_PACIENTE")),    registros.column(QStringLiteral("DT_INICIO")),
        registros.column(QStringLiteral("TP_INSTRUMENTO"))};
    bool haAcao = acoes.next();
    marcar.bindAt(0, QStringLiteral("N"));
    while (registros.next()) {
        for (int i = 0; i < linha; ++i)
            l.caracteres += registros.text(i).size();
        const QString chaveLinha = registros.rawText(linha);
        while (haAcao && acoes.rawText(0) == chaveLinha) {
            for (int i = 1; i < acoes.columnCount(); ++i)
                l.caracteres += acoes.text(i).size();
            ++l.acoes;
            haAcao = acoes.next();
        }
        for (int k = 0; k < int(std::size(chave)); ++k)
            marcar.bindAt(k + 1, registros.text(chave[k]));
        marcar.execute();
        ++l.registros;
    }
    work.commit();
    return l;
}

// ---- measuring -----------------------------------------------------------------

struct Medida {
    double piso = 0, execucao = 0, primeiraExecucao = 0;
    consistency::ResumoConsistencia resumo;
    Leitura leitura;
};

void histograma(db::Connection &c)
{
    const consistency::ClsMenssagem catalogo;
    db::Statement s(c, QStringLiteral("SELECT CO_ERRO, COUNT(*) FROM S_ERROS_QOX_AD GROUP BY 1 ORDER BY 2 DESC, 1"));
    s.execute();
    QStringList partes;
    while (s.next()) {
        const QString texto = catalogo.TextoErro(s.text(0).toInt()).mid(13).left(58);
        linha(QStringLiteral("    %1 %2  %3").arg(s.text(0)).arg(s.integer(1), 6).arg(texto));
    }
    db::Statement f(
        c, QStringLiteral("SELECT FL_ERRO, COUNT(*) FROM S_QOX_AD WHERE DT_MOVIMENTO = :M GROUP BY 1 ORDER BY 1"));
    f.bind(QStringLiteral("M"), kMes).execute();
    while (f.next())
        partes << QStringLiteral("%1=%2").arg(f.isNull(0) ? QStringLiteral("null") : f.text(0)).arg(f.integer(1));
    linha(QStringLiteral("  FL_ERRO of the month's records: ") + partes.join(u' '));
}

// A fresh installation with the kit, the reference rows and one month of
// `registros` records; then floor and run, alternating, best of `vezes`.
Medida medir(const QString &nome, const QString &pasta, const bench::KitGerado &kit, int fator, double escala,
             int registros, int vezes)
{
    Medida m;
    TestHome inst(pasta, kMes);
    QElapsedTimer t;
    t.start();
    const reference::ResultadoImportacaoKit k = reference::ImportarKit(inst.db(), kit.pasta, kMes);
    if (k.situacao != base::Situacao::Concluido)
        qFatal("kit import failed: %s", qPrintable(k.mensagem));
    const double importacao = t.nsecsElapsed() / 1e9;
    const bench::InstalacaoGerada gerada = bench::GerarInstalacao(inst.db(), fator, escala, registros);
    const bench::Movimento &mov = gerada.movimento;
    linha(QStringLiteral("%1: kit imported in %2 s; %3 reference rows (%4 postal codes, %5 team rows) in %6 s; "
                         "%7 establishments")
              .arg(nome, seg(importacao))
              .arg(gerada.linhasReferencia)
              .arg(inst.count(QStringLiteral("S_CEP")))
              .arg(inst.count(QStringLiteral("S_EQESF")))
              .arg(seg(gerada.segundosReferencias))
              .arg(gerada.estabelecimentos));
    linha(QStringLiteral("  month %1: %2 records (%3 home care, %4 psychosocial; %5 delivered late, %6 continuing, "
                         "%7 ended), %8 actions, %9 with faults drawn, %10 to be corrected; earlier months: %11 "
                         "records; generated in %12 s")
              .arg(kMes)
              .arg(mov.registros)
              .arg(mov.ad)
              .arg(mov.psi)
              .arg(mov.atrasados)
              .arg(mov.continuados)
              .arg(mov.encerrados)
              .arg(mov.acoes)
              .arg(mov.comFalha)
              .arg(mov.correcoes)
              .arg(mov.historico)
              .arg(seg(gerada.segundosMovimento)));

    QStringList pisos, execucoes;
    m.piso = m.execucao = 1e99;
    const qsizetype avisosAntes = inst.notifier.messages.size();
    // Old record versions left by the other side (its FL_ERRO updates) are
    // collected by a full read, and written pages go to disk, before the clock
    // starts: neither side pays for the other's writes.
    auto assentar = [&] {
        inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD"));
        inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_QOX_AD_ACOES"));
        inst.db().scalar(QStringLiteral("SELECT COUNT(*) FROM S_ERROS_QOX_AD"));
        inst.db().commit();
        ::sync();
    };
    for (int v = 0; v < vezes; ++v) {
        assentar();
        t.restart();
        m.leitura = piso(inst.db());
        const double p = t.nsecsElapsed() / 1e9;
        m.piso = std::min(m.piso, p);
        pisos << seg(p);

        ContaProgresso progresso;
        consistency::ClsConsistencia engine(inst.db(), inst.notifier, kMes, &progresso);
        assentar();
        t.restart();
        m.resumo = engine.ConsistirProducao();
        const double e = t.nsecsElapsed() / 1e9;
        if (m.resumo.falhou())
            qFatal("the run failed: %s", qPrintable(m.resumo.mensagem));
        if (v == 0)
            m.primeiraExecucao = e;
        m.execucao = std::min(m.execucao, e);
        execucoes << seg(e);
    }
    linha(QStringLiteral("  floor %1 s (%2 records, %3 actions read), runs %4 s")
              .arg(pisos.join(QStringLiteral(", ")))
              .arg(m.leitura.registros)
              .arg(m.leitura.acoes)
              .arg(execucoes.join(QStringLiteral(", "))));
    const consistency::ResumoConsistencia &r = m.resumo;
    linha(
        QStringLiteral("  run summary: %1 records, %2 with errors (%3%), %4 error rows; %5 messages shown in all runs")
            .arg(r.registros)
            .arg(r.registrosComErro)
            .arg(QString::number(100.0 * double(r.registrosComErro) / double(std::max<qint64>(r.registros, 1)), 'f', 1))
            .arg(r.linhasErro)
            .arg(inst.notifier.messages.size() - avisosAntes));
    histograma(inst.db());
    return m;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const PastaDeTrabalho pasta(args);
    const QString &base = pasta.base;
    const double escala = pasta.escala;

    QElapsedTimer t;
    t.start();
    const bench::KitGerado kit = bench::GerarKit(base + QStringLiteral("/kit"), kMes, escala);
    linha(QStringLiteral("kit: %1 records in %2 files, month %3 (generated in %4 s)")
              .arg(kit.registros)
              .arg(kit.arquivos.size())
              .arg(kit.competencia, seg(t.nsecsElapsed() / 1e9)));

    const int registros = std::max(1, int(kRegistrosPorMes * escala));
    const Medida pequeno = medir(QStringLiteral("month of %1 records").arg(registros), base + QStringLiteral("/small"),
                                 kit, 1, escala, registros, 3);
    linha(QStringLiteral("run: %1 s, floor %2 s, ratio %3 (goal <= %4; first run %5 s, with the corrections)")
              .arg(seg(pequeno.execucao), seg(pequeno.piso), seg(razao(pequeno.execucao, pequeno.piso)),
                   QString::number(kRazaoMaxima, 'f', 1), seg(pequeno.primeiraExecucao)));
    objetivo(pequeno.piso > 0 && pequeno.execucao <= kRazaoMaxima * pequeno.piso,
             QStringLiteral("consistency run too slow"));

    // A run far over its goal grows with the square of the month: ten times
    // the records would take hours, and the figure is already known.
    if (razao(pequeno.execucao, pequeno.piso) > 10 * kRazaoMaxima) {
        linha(QStringLiteral("growth: not measured (the month run takes %1 times its floor; ten times the records "
                             "would take hours)")
                  .arg(seg(razao(pequeno.execucao, pequeno.piso))));
        objetivo(false, QStringLiteral("consistency run growth not measured"));
    } else {
        const Medida grande = medir(QStringLiteral("month of %1 records").arg(registros * 10),
                                    base + QStringLiteral("/large"), kit, 10, escala, registros * 10, 2);
        linha(QStringLiteral("run at ten times the records: %1 s, floor %2 s, ratio %3 (information)")
                  .arg(seg(grande.execucao), seg(grande.piso), seg(razao(grande.execucao, grande.piso))));
        const double crescimento = razao(grande.execucao, pequeno.execucao);
        linha(QStringLiteral("growth: ten times the records take %1 times as long (goal <= %2; the floor grew %3 "
                             "times)")
                  .arg(seg(crescimento), QString::number(kCrescimentoMaximo, 'f', 0),
                       seg(razao(grande.piso, pequeno.piso))));
        objetivo(crescimento > 0 && crescimento <= kCrescimentoMaximo,
                 QStringLiteral("consistency run grows too fast"));
    }

    return 0;
}
