/*
 * Writes a file under a hidden name in the target's folder and later renames it onto the target,
 * so readers see either the earlier file or the whole new one. criar() makes the aside file and
 * fixes its mode, then gravar() writes through m_arquivo or an outside writer fills it by name.
 * terminar() flushes, syncs, measures and closes it, and colocarNoLugar() renames it into place,
 * optionally keeping the earlier file under a second name. confirmar() drops that earlier copy,
 * while desfazer() undoes whatever step was reached. m_falhou is sticky: after the first failure
 * every later step refuses and undoes.
 */
#include "core/base/SafeOutput.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// Converts a path to the file system's byte encoding for the POSIX calls below.
QByteArray local(const QString &caminho) { return QFile::encodeName(caminho); }

// `.NOME.<pid>-<8 hex><sufixo>` in the target's folder.
QString nomeAoLado(const QFileInfo &alvo, const char *sufixo)
{
    // For "/x/a.txt" and ".parcial" this gives "/x/.a.txt.<pid>-<8 hex>.parcial", in the same
    // folder so the later rename stays on one file system.
    return NomeDoProcesso(alvo.absolutePath(), u'.' + alvo.fileName() + u'.', QLatin1String(sufixo));
}

// The rename is durable only once the folder is synced; a file system that
// cannot sync a folder has nothing more to give.
void sincronizarPasta(const QString &arquivo)
{
    // Opening or syncing the folder can fail; both are ignored because the rename has already
    // happened and nothing can be undone here.
    const int fd = ::open(local(QFileInfo(arquivo).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Refusal texts shared by criar() and colocarNoLugar(), which both re-check the target.
const QString kAtalho = QStringLiteral("O DESTINO É UM ATALHO (LINK SIMBÓLICO); O ARQUIVO NÃO FOI GRAVADO.");
const QString kNaoComum = QStringLiteral("O DESTINO NÃO É UM ARQUIVO COMUM; O ARQUIVO NÃO FOI GRAVADO.");

}  // namespace

// EDQUOT counts as a full disk and ENOTDIR as a missing folder; any other errno gets the bare
// strerror() text.
QString MotivoDoSistema(int erro)
{
    const QString sistema = QString::fromLocal8Bit(std::strerror(erro));
    switch (erro) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("disco cheio (%1)").arg(sistema);
    case EACCES:
    case EPERM: return QStringLiteral("sem permissão de gravação (%1)").arg(sistema);
    case EROFS: return QStringLiteral("o disco só pode ser lido (%1)").arg(sistema);
    case ENOENT:
    case ENOTDIR: return QStringLiteral("a pasta não existe (%1)").arg(sistema);
    default: return sistema;
    }
}

// Made absolute once, so every later step resolves the same folder even if the working directory
// changes.
SaidaSegura::SaidaSegura(QString alvo, bool privado) : m_alvo(QFileInfo(alvo).absoluteFilePath()), m_privado(privado) {}

SaidaSegura::~SaidaSegura() { desfazer(); }

// Returns false so callers can write `return falhar(...)`. Setting m_falhou makes gravar(),
// terminar() and colocarNoLugar() refuse from now on.
bool SaidaSegura::falhar(const QString &motivo)
{
    m_erro = motivo;
    m_falhou = true;
    return false;
}

bool SaidaSegura::falharErrno(int erro) { return falhar(MotivoDoSistema(erro)); }

// QFile reports a full disk as ResourceError, and it is worded like ENOSPC from MotivoDoSistema().
QString SaidaSegura::motivoDoArquivo() const
{
    return m_arquivo.error() == QFileDevice::ResourceError
               ? QStringLiteral("disco cheio (%1)").arg(m_arquivo.errorString())
               : m_arquivo.errorString();
}

// An explicit reason wins; otherwise a QFile error surfaces, which covers writes made straight on
// dispositivo() that never passed through falhar().
QString SaidaSegura::erro() const
{
    if (m_erro.isEmpty() && m_arquivo.error() != QFileDevice::NoError)
        return motivoDoArquivo();
    return m_erro;
}

// The QFile is closed first; it was opened with DontCloseHandle, so the raw descriptor is closed
// separately here.
void SaidaSegura::fecharDescritor()
{
    if (m_arquivo.isOpen())
        m_arquivo.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool SaidaSegura::abrir() { return criar(true); }

bool SaidaSegura::reservar() { return criar(false); }

// The target is checked with lstat(), which does not follow a link: a link or a non-regular file
// is refused, and a missing target (ENOENT) just means there is no earlier file. Any other lstat()
// error fails.
bool SaidaSegura::criar(bool manterAberto)
{
    const QByteArray alvo = local(m_alvo);
    struct stat st {};
    bool haAnterior = false;
    if (::lstat(alvo.constData(), &st) == 0) {
        // The target's own name must not be a link; a folder reached through
        // one is the operator's choice and is used as it is.
        if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
            m_recusado = S_ISLNK(st.st_mode);
            return falhar(m_recusado ? kAtalho : kNaoComum);
        }
        haAnterior = true;
    } else if (errno != ENOENT) {
        return falharErrno(errno);
    }
    // When there is no earlier file `st` stays zeroed, and `anterior` is only used when haAnterior
    // is true.
    const unsigned anterior = st.st_mode & 0777;

    const QFileInfo info(m_alvo);
    for (;;) {
        m_parcial = nomeAoLado(info, ".parcial");
        // O_EXCL with O_NOFOLLOW guarantees a fresh regular file, never an existing file or a link
        // planted under the name; EEXIST loops to a new random name.
        m_fd = ::open(local(m_parcial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      m_privado ? 0600 : 0666);
        if (m_fd >= 0)
            break;
        const int e = errno;
        // Cleared so that desfazer() never unlinks a file this object did not create.
        m_parcial.clear();
        if (e != EEXIST)
            return falharErrno(e);
    }
    struct stat criado {};
    if (::fstat(m_fd, &criado) != 0) {
        const int e = errno;
        desfazer();
        return falharErrno(e);
    }
    // Worked case: umask 022 gives 0644, and an earlier file at 0640 narrows it to 0644 & 0640 =
    // 0640, so fchmod runs. With `privado` the mode is forced to 0600 even when the umask took
    // more bits away.
    unsigned modo = criado.st_mode & 0777;
    if (m_privado)
        modo = 0600;
    else if (haAnterior)
        modo &= anterior;  // never more open than the file it replaces
    if (modo != (criado.st_mode & 0777) && ::fchmod(m_fd, modo) != 0) {
        const int e = errno;
        desfazer();
        return falharErrno(e);
    }
    // Kept so terminar() can restore the mode if an outside writer changed it.
    m_modo = modo;
    if (!manterAberto) {
        // m_fd is reset before close() so that desfazer(), after a failed close, does not close
        // the number a second time.
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            const int e = errno;
            desfazer();
            return falharErrno(e);
        }
        return true;
    }
    // The QFile borrows m_fd; ownership stays with m_fd and fecharDescritor().
    if (!m_arquivo.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        const QString motivo = m_arquivo.errorString();
        desfazer();
        return falhar(motivo);
    }
    return true;
}

// Also false after reservar(), where nothing is open for writing; a short write counts as a
// failure.
bool SaidaSegura::gravar(QByteArrayView dados)
{
    if (m_falhou || !m_arquivo.isOpen())
        return false;
    if (m_arquivo.write(dados.data(), dados.size()) != dados.size())
        return falhar(motivoDoArquivo());
    return true;
}

// Repeat calls after success return true. Without an aside file, or after an earlier failure,
// everything is undone and the call returns false.
bool SaidaSegura::terminar()
{
    if (m_terminado)
        return true;
    if (m_parcial.isEmpty() && !m_falhou)
        falhar(QStringLiteral("o arquivo não foi aberto"));
    if (m_falhou) {
        desfazer();
        return false;
    }
    // `falhou(errno)` reads errno as the argument, before desfazer() can overwrite it.
    auto falhou = [this](int e) {
        desfazer();
        return falharErrno(e);
    };
    int fd = m_fd;
    if (m_arquivo.isOpen()) {
        // Every buffered byte out, and any write that failed on the way seen.
        const bool escrito = m_arquivo.flush() && m_arquivo.error() == QFileDevice::NoError;
        if (!escrito) {
            const QString motivo = motivoDoArquivo();
            desfazer();
            return falhar(motivo);
        }
        // Closing the QFile leaves the descriptor open (DontCloseHandle), and the fsync() below
        // uses it.
        m_arquivo.close();
    } else {
        // Written by name by someone else: the file is checked as it is now,
        // given the mode it was made with, and synced.
        fd = ::open(local(m_parcial).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return falhou(errno);
        // Stored so desfazer() closes it on any failure below.
        m_fd = fd;
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return falhou(errno);
        if (!S_ISREG(st.st_mode)) {
            desfazer();
            return falhar(kNaoComum);
        }
        if ((st.st_mode & 0777) != m_modo && ::fchmod(fd, m_modo) != 0)
            return falhou(errno);
    }
    if (::fsync(fd) != 0)
        return falhou(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return falhou(errno);
    m_tamanho = st.st_size;
    // m_fd is reset before close() for the same reason as in criar().
    m_fd = -1;
    if (::close(fd) != 0)
        return falhou(errno);
    m_terminado = true;
    return true;
}

// The target is checked again because it may have changed since criar(). A hard link keeps the
// earlier file reachable while the target name never disappears.
bool SaidaSegura::colocarNoLugar(bool guardarAnterior)
{
    if (!m_terminado) {
        if (!m_falhou)
            falhar(QStringLiteral("o arquivo não foi terminado"));
        desfazer();
        return false;
    }
    const QByteArray alvo = local(m_alvo);
    struct stat st {};
    const bool haAnterior = ::lstat(alvo.constData(), &st) == 0;
    if (haAnterior && (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode))) {
        m_recusado = S_ISLNK(st.st_mode);
        desfazer();
        return falhar(m_recusado ? kAtalho : kNaoComum);
    }
    bool anteriorRenomeado = false;
    if (guardarAnterior && haAnterior) {
        // A second name for the earlier file, so it can come back; a file
        // system without links gets it renamed (a moment without the name).
        for (;;) {
            m_anterior = nomeAoLado(QFileInfo(m_alvo), ".anterior");
            if (::link(alvo.constData(), local(m_anterior).constData()) == 0)
                break;
            // The name was free when NomeDoProcesso() checked it but was taken since; a new name
            // is drawn.
            if (errno == EEXIST)
                continue;
            // Fallback when link() fails for another reason: the earlier file moves away, leaving
            // the target name briefly absent until the rename below.
            if (::rename(alvo.constData(), local(m_anterior).constData()) == 0) {
                anteriorRenomeado = true;
                break;
            }
            const int e = errno;
            m_anterior.clear();
            desfazer();
            return falharErrno(e);
        }
    }
    if (::rename(local(m_parcial).constData(), alvo.constData()) != 0) {
        const int e = errno;
        // The placing rename failed, so the earlier file goes back (if it was renamed away) or its
        // extra link is removed (if it was linked).
        if (!m_anterior.isEmpty()) {
            if (anteriorRenomeado)
                ::rename(local(m_anterior).constData(), alvo.constData());
            else
                ::unlink(local(m_anterior).constData());
            m_anterior.clear();
        }
        desfazer();
        return falharErrno(e);
    }
    // Cleared because the aside name no longer exists. From here desfazer() restores through
    // m_colocado instead.
    m_parcial.clear();
    m_colocado = true;
    sincronizarPasta(m_alvo);
    return true;
}

bool SaidaSegura::colocar() { return colocarNoLugar(true); }

// No earlier copy is kept, since confirmar() follows at once. The rename alone replaces the
// earlier file in one step, and confirmar() stops the destructor from removing the new one.
bool SaidaSegura::concluir()
{
    if (!terminar() || !colocarNoLugar(false))
        return false;
    confirmar();
    return true;
}

// After this, desfazer() can no longer bring back the earlier file. The unlink() result is not
// checked.
void SaidaSegura::confirmar()
{
    if (!m_anterior.isEmpty())
        ::unlink(local(m_anterior).constData());
    m_anterior.clear();
    m_colocado = false;
}

// Order matters: descriptors are closed before unlinking, and a placed file is either overwritten
// by renaming the earlier copy back or, with no earlier copy, removed. m_falhou and m_erro are
// left as they are, so erro() still explains.
void SaidaSegura::desfazer()
{
    fecharDescritor();
    if (!m_parcial.isEmpty()) {
        ::unlink(local(m_parcial).constData());
        m_parcial.clear();
    }
    if (m_colocado) {
        const QByteArray alvo = local(m_alvo);
        if (!m_anterior.isEmpty())
            ::rename(local(m_anterior).constData(), alvo.constData());
        else
            ::unlink(alvo.constData());
        m_anterior.clear();
        m_colocado = false;
        sincronizarPasta(m_alvo);
    }
    m_terminado = false;
}

// Example: pid 4321 and random 0x1f give "<pasta>/<prefixo>4321-0000001f<sufixo>". The exists()
// test only avoids obvious clashes; O_EXCL and the EEXIST retry in the callers catch races.
QString NomeDoProcesso(const QString &pasta, const QString &prefixo, const QString &sufixo)
{
    for (;;) {
        const QString nome = QStringLiteral("%1/%2%3-%4%5")
                                 .arg(pasta, prefixo)
                                 .arg(qint64(::getpid()))
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(sufixo);
        if (!QFileInfo::exists(nome))
            return nome;
    }
}

}  // namespace base
