/*
 * Finds and removes the files that earlier runs of this program left in the home, the database
 * folder and the backup folder, judging each by the process id in its name. Three name patterns
 * mark the kinds: partial outputs, restore copies and replaced databases. sobrasMortas lists the
 * files of one folder that match a pattern and whose owner fails ProcessoVivo. LimparSobras runs
 * before the database is opened, and first renames the newest replaced database back when the live
 * file is missing; RemoverBancosAnteriores deletes replaced databases after a successful start.
 */
#include "core/app/Leftovers.h"

#include "core/app/Backup.h"
#include "core/app/DataModule.h"
#include "core/base/Notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace app {
namespace {

// The owner's pid of a file named as above; 0 for any other name.
qint64 donoDaSobra(const QString &nome, const QRegularExpression &re)
{
    // The first capture of each pattern is the pid. A name that does not match, or digits too long
    // to parse, gives 0, which callers take as "not a leftover".
    const QRegularExpressionMatch m = re.match(nome);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QRegularExpression padraoParcial()
{
    // Example: ".relatorio.txt.1234-9af.parcial" gives owner 1234. It needs the leading dot, the
    // ".parcial" suffix and lowercase hex.
    static const QRegularExpression re(QStringLiteral("^\\..+\\.(\\d+)-[0-9a-f]+\\.parcial$"));
    return re;
}

QRegularExpression padraoRestauracao()
{
    // Prefix and suffix are escaped so that the dot in ".GDB" matches only itself;
    // "Quiral-restauracao-77-ab.GDB" gives 77.
    static const QRegularExpression re(
        QStringLiteral("^%1(\\d+)-[0-9a-f]+%2$")
            .arg(QRegularExpression::escape(kPrefixoRestauracao), QRegularExpression::escape(kSufixoRestauracao)));
    return re;
}

QRegularExpression padraoAnterior(const QString &banco)
{
    // Built on each call because it depends on the database's file name: with "Quiral.GDB",
    // "Quiral.GDB.anterior-55-f0" gives 55.
    return QRegularExpression(
        QStringLiteral("^%1(\\d+)-[0-9a-f]+$").arg(QRegularExpression::escape(banco + kMarcaAnterior)));
}

// Files of `pasta` matching `re` whose owner no longer runs.
QFileInfoList sobrasMortas(const QString &pasta, const QRegularExpression &re)
{
    QFileInfoList out;
    // An empty folder name, which pastaLocalDoBanco returns for a remote database, yields no
    // files.
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        return out;
    const QFileInfoList todos =
        QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : todos) {
        const qint64 dono = donoDaSobra(fi.fileName(), re);
        if (dono > 0 && !ProcessoVivo(dono))
            out << fi;
    }
    return out;
}

QString semBarra(const QString &pasta)
{
    // An empty name stays empty so it can be dropped later. Otherwise the name gets '/' separators
    // and loses its trailing one, so that equal folders compare equal for removeDuplicates and for
    // the database-folder test.
    return pasta.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(pasta));
}

// The database folder as seen from here: on the embedded engine, or through
// a server on this machine (its database file is then here too).
QString pastaLocalDoBanco(const DatabaseSettings &s)
{
    // Through a server the folder names a place on the server's machine. It counts as local only
    // when the database file is found here.
    if (s.server.isEmpty() || QFileInfo(s.filePath()).isFile())
        return semBarra(s.folder);
    return {};
}

}  // namespace

bool ProcessoVivo(qint64 pid)
{
    // Rejects ids that do not fit pid_t, which would otherwise be cut down to some other process's
    // id.
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    if (pid == qint64(getpid()))
        return true;
    // Signal 0 only tests that the process exists. EPERM means it exists under another user, so
    // its files are kept.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QStringList LimparSobras(DmPrincipal &dm)
{
    QStringList removidos;
    const DatabaseSettings s = dm.settings();
    const QString pastaBanco = pastaLocalDoBanco(s);
    QStringList pastas{semBarra(dm.home()), pastaBanco};
    try {
        // Any standard exception from PastaBackup just leaves that folder out of the scan.
        pastas << semBarra(PastaBackup(dm));
    } catch (const std::exception &) {
        // An unreadable settings file: the backup folder is not known.
    }
    if (s.server.isEmpty()) {
        // A restore stopped between its two renames left the live database
        // aside and none in its place: the newest such file is put back.
        const QString banco = QDir(pastaBanco).filePath(s.arquivo);
        if (!QFileInfo::exists(banco)) {
            QFileInfoList anteriores = sobrasMortas(pastaBanco, padraoAnterior(s.arquivo));
            // Sorted newest first by modification time, so the most recent replaced database is
            // the one restored.
            std::sort(anteriores.begin(), anteriores.end(),
                      [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
            for (const QFileInfo &fi : std::as_const(anteriores)) {
                // Empty files are skipped, and a failed rename moves on to the next older
                // candidate. The loop stops after the first success.
                if (fi.size() > 0 && QFile::rename(fi.absoluteFilePath(), banco)) {
                    base::MsgAviso(dm.notifier(),
                                   QStringLiteral("O BANCO DE DADOS %1 NÃO FOI ENCONTRADO: UMA RESTAURAÇÃO FOI "
                                                  "INTERROMPIDA NA TROCA DOS ARQUIVOS. O BANCO ANTERIOR (%2) FOI "
                                                  "COLOCADO DE VOLTA.")
                                       .arg(QDir::toNativeSeparators(banco), fi.fileName()));
                    break;
                }
            }
        }
    }
    pastas.removeAll(QString());
    pastas.removeDuplicates();
    for (const QString &pasta : std::as_const(pastas)) {
        QFileInfoList sobras = sobrasMortas(pasta, padraoParcial());
        // Restore copies are looked for only in the database folder; partial outputs are looked
        // for in every folder.
        if (pasta == pastaBanco)
            sobras += sobrasMortas(pasta, padraoRestauracao());
        // A file that cannot be removed is skipped silently; only removed paths are reported.
        for (const QFileInfo &fi : std::as_const(sobras))
            if (QFile::remove(fi.absoluteFilePath()))
                removidos << fi.absoluteFilePath();
    }
    return removidos;
}

QStringList RemoverBancosAnteriores(DmPrincipal &dm)
{
    QStringList removidos;
    const DatabaseSettings s = dm.settings();
    // With a remote server and no local file the folder is empty, so nothing is removed.
    for (const QFileInfo &fi : sobrasMortas(pastaLocalDoBanco(s), padraoAnterior(s.arquivo)))
        if (QFile::remove(fi.absoluteFilePath()))
            removidos << fi.absoluteFilePath();
    return removidos;
}

}  // namespace app
