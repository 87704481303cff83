// Backup and restore benchmark. Builds a database of real size (a national
// table kit, 1,000,000 postal codes and the other reference rows, a
// 50,000-record processing month) and measures, in the same run:
//   - the floors: gbak -b of the database into a file, and gbak -c of that
//     file into a new database (the engine's own tool, as a process);
//   - the program's backup (the engine's service, written aside and renamed):
//     goal <= 1.2x the backup floor;
//   - the program's restore end to end (a new database beside the live one,
//     its checks and upgrade, the swap, the reopening): goal <= 1.3x the
//     restore floor;
//   - with a test server (QUIRAL_TEST_SERVER, password in
//     QUIRAL_TEST_SERVER_PASSWORD), the same through the server: goal <= 2x
//     the same floors;
//   - the peak memory of a backup and restore at half and at full size, each
//     in a child process: goal within 10%.
// Each time is the best of two. A missed goal prints "GOAL MISSED" but the
// exit status stays 0.
//
//   bench_backup [work-folder [scale]]    (scale 1 is the real size)
#include "bench_support.h"
#include "installation_generator.h"
#include "kit_generator.h"

#include "core/app/Backup.h"
#include "core/app/DataModule.h"
#include "core/base/IniFile.h"
#include "core/reference/KitImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

using bench::linha;
using bench::objetivo;
using bench::razao;
using bench::seg;

const QString kMes = bench::kMesGerado;

QString s(double x) { return seg(x) + QStringLiteral(" s"); }

// A home with the kit, the reference rows and a month of `registros` records.
void gerar(const QString &casa, const bench::KitGerado &kit, double escala, int registros)
{
    TestHome inst(casa, kMes);
    QElapsedTimer t;
    t.start();
    const reference::ResultadoImportacaoKit k = reference::ImportarKit(inst.db(), kit.pasta, kMes);
    if (k.situacao != base::Situacao::Concluido)
        qFatal("kit import failed: %s", qPrintable(k.mensagem));
    const bench::InstalacaoGerada g = bench::GerarInstalacao(inst.db(), 1, escala, registros);
    inst.dm->DesconectarBanco();
    linha(QStringLiteral("%1: %2 postal codes and other reference rows, %3 records; %4 MB; built in %5")
              .arg(QFileInfo(casa).fileName())
              .arg(g.linhasReferencia)
              .arg(g.movimento.registros)
              .arg(QFileInfo(casa + QStringLiteral("/Quiral.GDB")).size() / 1e6, 0, 'f', 1)
              .arg(s(t.elapsed() / 1000.0)));
}

double gbak(const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("gbak"), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        linha(QStringLiteral("  gbak failed: ") + args.join(u' '));
        return -1;
    }
    return t.elapsed() / 1000.0;
}

struct Tempos {
    double backup = 1e99, restauracao = 1e99;
};

// The program's backup and restore on the home's database (as its
// Quiral.INI says: embedded or through a server), best of `vezes`.
Tempos medirPrograma(const QString &casa, int vezes)
{
    Tempos m;
    base::RecordingNotifier n;
    app::DmPrincipal dm(casa, n);
    dm.DefinirCaminhoBanco(dm.settings().folder);
    if (!dm.ConectarBanco())
        qFatal("cannot open %s: %s", qPrintable(casa), qPrintable(dm.lastError()));
    const QString arquivo = casa + QStringLiteral("/programa.GBK");
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        const app::ResultadoBackup b = app::FazerBackup(dm, arquivo);
        if (!b.concluido())
            qFatal("backup failed: %s", qPrintable(b.mensagem));
        m.backup = std::min(m.backup, t.elapsed() / 1000.0);
        t.restart();
        const app::ResultadoRestauracao r = app::RestaurarBackup(dm, arquivo);
        if (!r.concluido())
            qFatal("restore failed: %s", qPrintable(r.mensagem));
        m.restauracao = std::min(m.restauracao, t.elapsed() / 1000.0);
    }
    dm.DesconectarBanco();
    return m;
}

// A child: one backup and one restore of the home's database, its peak reported.
int filho(const QString &casa)
{
    base::RecordingNotifier n;
    app::DmPrincipal dm(casa, n);
    dm.DefinirCaminhoBanco(dm.settings().folder);
    if (!dm.ConectarBanco())
        return 1;
    const bench::InicioPico inicio = bench::ZerarPico();
    const QString arquivo = casa + QStringLiteral("/pico.GBK");
    const bool ok = app::FazerBackup(dm, arquivo).concluido() && app::RestaurarBackup(dm, arquivo).concluido();
    dm.DesconectarBanco();
    bench::InformarPico(inicio, ok);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--pico"))
        return filho(args.value(2));

    const PastaDeTrabalho pasta(args);
    const double escala = pasta.escala;
    const int registros = std::max(100, int(50000 * escala));
    const bench::KitGerado kit = bench::GerarKit(pasta.base + QStringLiteral("/kit"), kMes, escala);
    const QString inteira = pasta.base + QStringLiteral("/full");
    const QString metade = pasta.base + QStringLiteral("/half");
    gerar(inteira, kit, escala, registros);
    gerar(metade, kit, escala / 2, registros / 2);

    // Floors: the engine's own tool on the same database, best of two.
    const QString banco = inteira + QStringLiteral("/Quiral.GDB");
    const QString gbk = inteira + QStringLiteral("/piso.GBK");
    const QString novo = inteira + QStringLiteral("/piso.GDB");
    double pisoBackup = 1e99, pisoRestauracao = 1e99;
    for (int i = 0; i < 2; ++i) {
        pisoBackup = std::min(pisoBackup, gbak({QStringLiteral("-b"), QStringLiteral("-ig"), QStringLiteral("-nt"),
                                                QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco, gbk}));
        QFile::remove(novo);
        pisoRestauracao = std::min(pisoRestauracao,
                                   gbak({QStringLiteral("-c"), QStringLiteral("-use_all_space"), QStringLiteral("-bu"),
                                         QStringLiteral("3000"), QStringLiteral("-p"), QStringLiteral("4096"),
                                         QStringLiteral("-user"), QStringLiteral("SYSDBA"), gbk, novo}));
        QFile::remove(novo);
    }
    linha(QStringLiteral("floors: gbak -b %1 (%2 MB file), gbak -c %3")
              .arg(s(pisoBackup))
              .arg(QFileInfo(gbk).size() / 1e6, 0, 'f', 1)
              .arg(s(pisoRestauracao)));

    const Tempos embutido = medirPrograma(inteira, 2);
    linha(QStringLiteral("embedded: backup %1, %2 of the floor (goal <= 1.2); restore end to end %3, %4 of the "
                         "floor (goal <= 1.3)")
              .arg(s(embutido.backup))
              .arg(razao(embutido.backup, pisoBackup), 0, 'f', 2)
              .arg(s(embutido.restauracao))
              .arg(razao(embutido.restauracao, pisoRestauracao), 0, 'f', 2));
    objetivo(embutido.backup <= 1.2 * pisoBackup, QStringLiteral("the backup is too slow"));
    objetivo(embutido.restauracao <= 1.3 * pisoRestauracao, QStringLiteral("the restore is too slow"));

    // Memory first, on the embedded engine: afterwards the full home is
    // pointed at the server.
    const bench::Pico pequeno = bench::medirPico({QStringLiteral("--pico"), metade});
    const bench::Pico grande = bench::medirPico({QStringLiteral("--pico"), inteira});
    linha(QStringLiteral("peak memory of a backup and a restore: %1 MiB at half size, %2 MiB at full size: %3 "
                         "(goal: within 10%)")
              .arg(pequeno.mib, 0, 'f', 1)
              .arg(grande.mib, 0, 'f', 1)
              .arg(razao(grande.mib, pequeno.mib), 0, 'f', 3));
    objetivo(pequeno.mib > 0 && grande.mib > 0 && grande.mib <= 1.1 * pequeno.mib,
             QStringLiteral("the memory grows with the database"));

    const QString servidor = testServerHost();
    if (servidor.isEmpty()) {
        linha(QStringLiteral("server: not measured (no QUIRAL_TEST_SERVER)"));
    } else {
        // The same database through the server, which must reach its folder.
        QFile::setPermissions(inteira, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                           | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        QFile::setPermissions(banco, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                         | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
        base::IniFile ini(inteira + QStringLiteral("/Quiral.INI"));
        ini.load();
        ini.setValue(QStringLiteral("IB"), QStringLiteral("SERVIDOR"), servidor);
        ini.setValue(QStringLiteral("IB"), QStringLiteral("SENHA_SERVIDOR"),
                     qEnvironmentVariable("QUIRAL_TEST_SERVER_PASSWORD"));
        ini.save(true);
        const Tempos rede = medirPrograma(inteira, 2);
        linha(QStringLiteral("server: backup streamed %1, %2 of the floor (goal <= 2); restore %3, %4 of the floor "
                             "(goal <= 2)")
                  .arg(s(rede.backup))
                  .arg(razao(rede.backup, pisoBackup), 0, 'f', 2)
                  .arg(s(rede.restauracao))
                  .arg(razao(rede.restauracao, pisoRestauracao), 0, 'f', 2));
        objetivo(rede.backup <= 2 * pisoBackup, QStringLiteral("the streamed backup is too slow"));
        objetivo(rede.restauracao <= 2 * pisoRestauracao, QStringLiteral("the restore through the server is too slow"));
    }

    return 0;
}
