#include "core/app/Backup.h"

#include "core/app/Control.h"
#include "core/app/DataModule.h"
#include "core/app/Leftovers.h"
#include "core/app/Operators.h"
#include "core/app/Schema.h"
#include "core/app/SchemaShape.h"
#include "core/base/IniFile.h"
#include "core/base/Notifier.h"
#include "core/base/SafeOutput.h"
#include "core/db/EngineWatch.h"
#include "core/db/Services.h"
#include "core/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace app {

namespace {

const QString kSecao = QStringLiteral("IB");
const QString kChave = QStringLiteral("BACKUP");

bool mesmoArquivo(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Renames over an existing file in one step, as the system does.
bool renomear(const QString &de, const QString &para, QString *erro = nullptr)
{
    if (std::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0)
        return true;
    if (erro)
        *erro = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool hostLocal(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("::1") || h.startsWith(QLatin1String("127.")))
        return true;
    char nome[256] = {};
    return gethostname(nome, sizeof nome - 1) == 0 && h == QString::fromLocal8Bit(nome).toLower();
}

// What the service said of an incomplete file, else a plain reason.
QString motivoIncompleto(const QStringList &linhas, const QString &erro)
{
    for (auto it = linhas.crbegin(); it != linhas.crend(); ++it)
        if (it->contains(QLatin1String("ERROR"), Qt::CaseInsensitive))
            return QStringLiteral("O ARQUIVO DE BACKUP ESTÁ INCOMPLETO OU DANIFICADO (%1).").arg(*it);
    if (!erro.isEmpty())
        return QStringLiteral("O ARQUIVO DE BACKUP ESTÁ INCOMPLETO OU DANIFICADO (%1).").arg(erro);
    return QStringLiteral("O ARQUIVO DE BACKUP ESTÁ INCOMPLETO OU DANIFICADO.");
}

// A restored database, brought to this program's version, must hold every
// column of the schema with its type...
QString motivoDeEstrutura(db::Connection &c)
{
    constexpr int kNomeadas = 5;
    const QStringList faltam = ColunasAusentes(c);
    c.rollback();
    if (faltam.isEmpty())
        return {};
    QString lista = faltam.mid(0, kNomeadas).join(QStringLiteral(", "));
    if (faltam.size() > kNomeadas)
        lista += QStringLiteral(" E MAIS %1").arg(faltam.size() - kNomeadas);
    return QStringLiteral("O BANCO DE DADOS DO BACKUP NÃO TEM A ESTRUTURA DESTE PROGRAMA (%1 %2).")
        .arg(faltam.size() == 1 ? QStringLiteral("FALTA A COLUNA") : QStringLiteral("FALTAM AS COLUNAS"), lista);
}

// ... an operator who can log in and reach everything, and a processing
// month that reads as one: without them nobody could work on it again.
QString motivoDeConteudo(db::Connection &c)
{
    const bool operador = ExisteOperadorComTodosOsDireitos(c);
    const Controle ctr = LerControle(c);
    c.rollback();
    if (!operador)
        return QStringLiteral("NENHUM OPERADOR DO BACKUP TEM ACESSO A TODAS AS OPÇÕES DO SISTEMA.");
    if (!ctr.exists || !CompetenciaLegivel(ctr.mvm))
        return QStringLiteral("A COMPETÊNCIA DE PROCESSAMENTO DO BACKUP (%1) NÃO É VÁLIDA.").arg(ctr.mvm.trimmed());
    return {};
}

}  // namespace

QString PastaBackup(const DmPrincipal &dm)
{
    base::IniFile ini(dm.quiralIni());
    ini.load();
    const QString pasta = ini.value(kSecao, kChave).trimmed();
    return pasta.isEmpty() ? dm.home() : pasta;
}

void GravarPastaBackup(const DmPrincipal &dm, const QString &pasta)
{
    base::IniFile ini(dm.quiralIni());
    ini.load();
    ini.setValue(kSecao, kChave, QDir::toNativeSeparators(QDir(pasta).absolutePath()));
    ini.save(ini.contains(kSecao, QStringLiteral("SENHA_SERVIDOR")));
}

QString NomeBackupPadrao(const DmPrincipal &dm, const QDateTime &quando)
{
    return QDir(PastaBackup(dm)).filePath(quando.toString(QStringLiteral("'Quiral_'yyyyMMdd_HHmmss'.GBK'")));
}

bool ExisteAtendimento(db::Connection &c)
{
    return !std::holds_alternative<std::monostate>(c.scalar(QStringLiteral("SELECT FIRST 1 1 FROM S_QOX_AD")));
}

ResultadoBackup FazerBackup(DmPrincipal &dm, const QString &arquivo, base::Progress *progresso)
{
    ResultadoBackup r;
    const db::ConnectionParams vivo = dm.params();
    const QString banco = db::CaminhoNoMotor(vivo);
    const QFileInfo alvo(arquivo);
    if (mesmoArquivo(arquivo, banco)) {
        r.recusar(kBackupNaoConcluido + u'\n' + kBackupSobreOBanco, BackupRecusado);
        return r;
    }
    const QString pasta = alvo.absolutePath();
    if (!QFileInfo(pasta).isDir() || !QFileInfo(pasta).isWritable()) {
        r.recusar(kBackupNaoConcluido + u'\n' + QStringLiteral("A PASTA %1 NÃO PODE SER GRAVADA.").arg(pasta),
                  BackupRecusado);
        return r;
    }
    // Written aside, owner only (every patient and the password hashes are
    // in it): an earlier backup of that name is replaced only by a finished
    // one. The service writes the file by its name.
    base::SaidaSegura saida(alvo.absoluteFilePath(), /*privado=*/true);
    if (!saida.reservar()) {
        const QString texto =
            kBackupNaoConcluido + u'\n' + alvo.absoluteFilePath() + QStringLiteral(": ") + saida.erro();
        if (saida.recusado())
            r.recusar(texto, BackupRecusado);
        else
            r.falhar(texto, BackupFalhou);
        return r;
    }
    try {
        db::BackupPorServico(db::ParametrosServico(vivo), banco, saida.nomeParcial(), progresso);
    } catch (const base::Interrompido &) {
        saida.desfazer();
        r.recusar(kBackupNaoConcluido + u'\n' + base::Interrompido::texto(), BackupRecusado);
        return r;
    } catch (const db::DbError &e) {
        saida.desfazer();
        r.falhar(kBackupNaoConcluido + u'\n' + e.text(), BackupFalhou);
        return r;
    }
    if (!saida.terminar()) {
        r.falhar(kBackupNaoConcluido + u'\n' + saida.erro(), BackupFalhou);
        return r;
    }
    const qint64 bytes = saida.tamanho();
    if (bytes <= 0) {
        saida.desfazer();
        r.falhar(kBackupNaoConcluido + u'\n' + QStringLiteral("O SERVIÇO NÃO GRAVOU O ARQUIVO."), BackupFalhou);
        return r;
    }
    if (!saida.concluir()) {
        r.falhar(kBackupNaoConcluido + u'\n' + saida.erro(), BackupFalhou);
        return r;
    }
    try {
        GravarPastaBackup(dm, pasta);
    } catch (const std::exception &) {
        // The backup is done; only the remembered folder stays as it was.
    }
    r.arquivo = alvo.absoluteFilePath();
    r.bytes = bytes;
    r.concluir(QStringLiteral("BACKUP/RESTORE CONCLUÍDO COM SUCESSO!"));
    return r;
}

ResultadoRestauracao RestaurarBackup(DmPrincipal &dm, const QString &arquivo, base::Progress *progresso)
{
    ResultadoRestauracao r;
    auto recusar = [&r, &dm](const QString &motivo) {
        // A server may drop the other connections of a client whose restore
        // it was told to give up: the live one is checked and reopened.
        dm.ConectarBanco();
        r.recusar(kRestauracaoNaoConcluida + u'\n' + motivo, BackupRecusado);
        return r;
    };
    const QFileInfo fi(arquivo);
    if (!fi.exists() || !fi.isFile())
        return recusar(QStringLiteral("O ARQUIVO %1 NÃO FOI ENCONTRADO.").arg(arquivo));
    if (!fi.isReadable())
        return recusar(QStringLiteral("O ARQUIVO %1 NÃO PODE SER LIDO.").arg(arquivo));
    if (fi.size() == 0)
        return recusar(QStringLiteral("O ARQUIVO %1 ESTÁ VAZIO.").arg(arquivo));

    const db::ConnectionParams vivo = dm.params();
    const db::ServiceParams sp = db::ParametrosServico(vivo);
    const QString banco = db::CaminhoNoMotor(vivo);
    if (mesmoArquivo(arquivo, banco))
        return recusar(QStringLiteral("O ARQUIVO ESCOLHIDO É O PRÓPRIO BANCO DE DADOS."));
    const QString pasta = QFileInfo(banco).absolutePath();
    if (!sp.embutido()) {
        // The files are swapped here, so this must be the server's machine,
        // and nobody else may be working on the database being replaced.
        if (!hostLocal(sp.host) || !QFileInfo::exists(banco) || !QFileInfo(pasta).isWritable())
            return recusar(kSoNoServidor);
        try {
            db::Connection &c = dm.connection();
            c.rollback();
            const db::Value n = c.scalar(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND "
                                                        "MON$SYSTEM_FLAG = 0"));
            c.rollback();
            if (std::holds_alternative<qint64>(n) && std::get<qint64>(n) > 0)
                return recusar(kOutrasEstacoes);
        } catch (const db::DbError &e) {
            return recusar(e.text());
        }
    } else if (!QFileInfo(pasta).isWritable()) {
        return recusar(QStringLiteral("A PASTA %1 NÃO PODE SER GRAVADA.").arg(pasta));
    }

    // (a) The backup becomes a new database beside the live one.
    const QString novo = base::NomeDoProcesso(pasta, kPrefixoRestauracao, kSufixoRestauracao);
    const QString nomeNovo = QFileInfo(novo).fileName();
    QStringList linhas;
    try {
        linhas = db::RestorePorServico(sp, fi.absoluteFilePath(), novo, progresso);
    } catch (const base::Interrompido &) {
        QFile::remove(novo);
        return recusar(base::Interrompido::texto());
    } catch (const db::MotorSemResposta &e) {
        // Not the file's fault: a failure, the live database kept.
        QFile::remove(novo);
        dm.ConectarBanco();
        r.falhar(kRestauracaoNaoConcluida + u'\n' + e.text(), BackupFalhou);
        return r;
    } catch (const db::DbError &e) {
        QFile::remove(novo);
        return recusar(e.text());
    }
    if (!QFileInfo::exists(novo))
        return recusar(motivoIncompleto(linhas, {}));

    // (b) It must be whole, of this system, not newer, and brought to this
    // program's schema before it replaces anything.
    {
        base::RecordingNotifier silencio;
        DmPrincipal outro(dm.home(), silencio);
        outro.DefinirCaminhoBanco(pasta, nomeNovo);
        QString motivo;
        if (!outro.ConectarBanco()) {
            motivo = motivoIncompleto(linhas, outro.lastError());
        } else {
            try {
                db::Connection &c = outro.connection();
                const db::Value modo = c.scalar(QStringLiteral("SELECT MON$SHUTDOWN_MODE FROM MON$DATABASE"));
                int versao = 0;
                if (!std::holds_alternative<qint64>(modo) || std::get<qint64>(modo) != 0) {
                    motivo = motivoIncompleto(linhas, {});
                } else {
                    try {
                        versao = LerVersaoBanco(c);
                    } catch (const db::DbError &) {
                        versao = 0;
                    }
                    c.rollback();
                    if (versao <= 0) {
                        motivo = kNaoEDoSistema;
                    } else if (versao > kVersaoEsquema) {
                        motivo =
                            QStringLiteral("O BANCO DE DADOS ESTÁ NA VERSÃO %1, MAIS NOVA QUE A DESTE PROGRAMA (%2).")
                                .arg(TextoVersao(versao), TextoVersao(kVersaoEsquema));
                    } else {
                        Schema esquema(outro);
                        const bool atualizado = esquema.ReestruturarBanco() && esquema.AtualizarBancoDeDados();
                        // A missing table tells more than the step it broke.
                        motivo = motivoDeEstrutura(c);
                        if (motivo.isEmpty() && !atualizado)
                            motivo = silencio.messages.isEmpty() ? QStringLiteral("ERRO AO ATUALIZAR O BANCO DE DADOS")
                                                                 : silencio.messages.last().text;
                        if (motivo.isEmpty())
                            motivo = motivoDeConteudo(c);
                    }
                }
            } catch (const db::DbError &e) {
                motivo = e.text();
            }
        }
        outro.DesconectarBanco();
        if (!motivo.isEmpty()) {
            QFile::remove(novo);
            return recusar(motivo);
        }
    }

    // (c) The swap: the live file aside, the new one in its place, opened.
    // Any failure puts the old one back; after success it stays beside the
    // new one until the next start (which also puts it back should this
    // process die between the two renames).
    const QString aparte = base::NomeDoProcesso(pasta, QFileInfo(banco).fileName() + kMarcaAnterior, QString());
    bool desligado = false;
    auto voltar = [&](const QString &motivo) {
        dm.DesconectarBanco();
        if (QFileInfo::exists(aparte)) {
            QFile::remove(banco);
            renomear(aparte, banco);
        }
        if (desligado) {
            try {
                db::ReligarBanco(sp, banco);
            } catch (const db::DbError &) {
            }
        }
        QFile::remove(novo);
        dm.ConectarBanco();
        r.falhar(kRestauracaoNaoConcluida + u'\n' + motivo, BackupFalhou);
        return r;
    };
    dm.DesconectarBanco();
    if (!sp.embutido()) {
        // No seat may attach while the files change places.
        try {
            db::DesligarBanco(sp, banco);
            desligado = true;
        } catch (const db::DbError &e) {
            return voltar(e.text());
        }
    }
    QString erro;
    if (!renomear(banco, aparte, &erro) || !renomear(novo, banco, &erro))
        return voltar(erro);
    if (!dm.ConectarBanco())
        return voltar(dm.lastError());
    try {
        GravarPastaBackup(dm, fi.absolutePath());
    } catch (const std::exception &) {
    }
    try {
        r.versao = LerVersaoBanco(dm.connection());
        r.competencia = LerControle(dm.connection()).mvm.trimmed();
    } catch (const db::DbError &) {
    }
    r.concluir(QStringLiteral("RESTAURAÇÃO CONCLUÍDA COM SUCESSO!"));
    return r;
}

}  // namespace app
