#include "core/app/Startup.h"

#include "core/app/DataModule.h"
#include "core/app/Leftovers.h"
#include "core/app/Schema.h"

#include <QFile>
#include <QFileInfo>

namespace app {
namespace {

// A database this run began to make and will not finish: on this machine the
// file is removed; a server's file is dropped through the engine that made it.
void DescartarBancoNovo(DmPrincipal &dm, bool local, const QString &arquivo)
{
    if (local) {
        dm.DesconectarBanco();
        QFile::remove(arquivo);
    } else {
        dm.connection().drop();
    }
}

}  // namespace

void CriarBanco(DmPrincipal &dm, const QString &folder, const std::optional<QString> &competenciaInicial,
                base::Progress *progress)
{
    const QString pasta = NormalizarPasta(folder);
    // On this machine the database is made under another name and renamed
    // once its seed rows are committed: a creation cut short (a kill, a power
    // cut) leaves no Quiral.GDB that a later start would take for a database.
    // A server's file cannot be renamed from here; it is made in place.
    const bool local = dm.settings().server.isEmpty();
    const QString arquivo = local ? kArquivoBancoEmCriacao : kArquivoBanco;
    if (local)
        QFile::remove(pasta + kArquivoBancoEmCriacao);
    try {
        dm.CriarArquivoBanco(folder, arquivo, progress);
    } catch (...) {
        // Given up or stopped while the engine made it: whatever it wrote
        // here goes (one that comes later is dropped by the engine call left
        // behind).
        if (local)
            QFile::remove(pasta + arquivo);
        throw;
    }
    try {
        Schema(dm, progress).CriarEstrutura(competenciaInicial);
    } catch (const db::DbError &) {
        // A half-made database would be taken for a good one next time.
        DescartarBancoNovo(dm, local, pasta + arquivo);
        throw;
    }
    if (!local) {
        if (progress && progress->stopRequested()) {
            DescartarBancoNovo(dm, local, pasta + arquivo);
            throw base::Interrompido();
        }
        return;
    }
    dm.DesconectarBanco();
    // Asked to stop while it was being made: nothing is left behind.
    if (progress && progress->stopRequested()) {
        QFile::remove(pasta + kArquivoBancoEmCriacao);
        throw base::Interrompido();
    }
    if (!QFile::rename(pasta + kArquivoBancoEmCriacao, pasta + kArquivoBanco)) {
        QFile::remove(pasta + kArquivoBancoEmCriacao);
        throw db::DbError(QStringLiteral("Não foi possível criar o arquivo %1.").arg(pasta + kArquivoBanco));
    }
    dm.DefinirCaminhoBanco(folder);
    if (!dm.ConectarBanco())
        throw db::DbError(dm.lastError());
}

StartupResult IniciarBanco(DmPrincipal &dm, Session &session, const StartupHooks &hooks, base::Progress *progress)
{
    StartupResult result;
    base::Notifier &n = dm.notifier();
    const DatabaseSettings settings = dm.settings();

    // What a creation cut short left behind is no database; what killed
    // backups and restores left is removed, and a database a restore left
    // aside without a replacement is put back.
    if (settings.server.isEmpty())
        QFile::remove(settings.folder + kArquivoBancoEmCriacao);
    LimparSobras(dm);
    dm.DefinirCaminhoBanco(settings.folder);
    if (!dm.ConectarBanco()) {
        const QString engineText = dm.lastError();
        // A database is made only where nothing can be replaced (see
        // PodeCriarBanco); any other that cannot be opened is reported.
        if (!dm.PodeCriarBanco()) {
            result.outcome = StartupOutcome::ChooseDatabase;
            result.message = QStringLiteral("Não foi possível conectar ao banco de dados ")
                             + settings.connectionString() + QStringLiteral("\n") + engineText;
            if (const QString recusa = RecusaCriacaoNoServidor(settings); !recusa.isEmpty())
                result.message += u'\n' + recusa;
            base::MsgErro(n, result.message);
            return result;
        }
        try {
            CriarBanco(dm, settings.folder, hooks.askInitialMonth ? hooks.askInitialMonth() : std::nullopt, progress);
        } catch (const base::Interrompido &) {
            return result;  // the program is ending: nothing was made
        } catch (const db::DbError &e) {
            result.message =
                QStringLiteral("Erro ao criar o Arquivo ") + settings.folder + QStringLiteral("\n") + e.text();
            base::MsgErro(n, result.message);
            return result;
        }
        try {
            dm.GravarPastaBanco(settings.folder);
        } catch (const std::exception &e) {
            result.message = QString::fromUtf8(e.what());
            base::MsgErro(n, result.message);
            return result;
        }
        result.created = true;
    }

    Schema schema(dm, progress);
    try {
        session.VersaoBanco = schema.LerVersaoBanco();
    } catch (const db::DbError &e) {
        result.message = QStringLiteral("Erro ao ler a versão do banco de dados\n") + e.text();
        base::MsgErro(n, result.message);
        return result;
    }
    // An older one is upgraded below.
    if (const QString recusa = RecusaDeVersao(session.VersaoBanco, true); !recusa.isEmpty()) {
        result.message = recusa;
        base::MostrarErro(n, result.message);
        dm.DesconectarBanco();
        return result;
    }
    schema.definirBancoNovo(result.created);
    // Nothing is usable before the schema is whole: a failed upgrade of
    // either kind ends the start.
    if (!schema.ReestruturarBanco() || !schema.AtualizarBancoDeDados()) {
        result.message = QStringLiteral("ERRO AO ATUALIZAR O BANCO DE DADOS!\nO PROGRAMA SERÁ FINALIZADO.");
        base::MostrarErro(n, result.message);
        return result;
    }
    // A database made now, or one that never recorded a version, has no
    // manager data yet.
    if ((result.created || session.VersaoBanco == 0) && hooks.newInstallation)
        hooks.newInstallation();
    try {
        CarregarSessao(dm.connection(), session);
    } catch (const db::DbError &e) {
        result.message = e.text();
        base::MsgErro(n, result.message);
        return result;
    }
    // The database a finished restore replaced is kept until now.
    RemoverBancosAnteriores(dm);
    result.outcome = StartupOutcome::Ready;
    return result;
}

}  // namespace app
