/*
 * Reads one named entry of a ZIP archive through libzip as a sequence of lines, decompressing into
 * a buffer in blocks. abrir locates the entry, checks its declared size against the limit and
 * opens it. proximaLinha scans the buffer for line ends, calling encher to drop consumed bytes and
 * append the next block, and entregar to hand out each line. Every failure becomes a ZipError
 * whose text starts with the same extraction heading, with motivoZip turning libzip and system
 * codes into a reason. fechar releases the handles and resets the buffer state, and the destructor
 * calls it.
 */
#include "core/reference/ZipEntry.h"

#include <cerrno>
#include <zip.h>

namespace reference {
namespace {

// Each read asks for up to 256 KiB, so a line that crosses a block edge is joined over several
// encher calls.
constexpr qint64 kBloco = 256 * 1024;

QString extrair() { return QStringLiteral("ERRO AO TENTAR EXTRAIR O ARQUIVO!"); }

// Our words for the failures a clerk meets; the library's own text follows
// any other, after ours.
QString motivoZip(int codigo, int sistema, const QString &daBiblioteca)
{
    // Missing file, not a ZIP, corruption, memory and permission get their own wording; corruption
    // and the generic reason keep libzip's text in parentheses.
    switch (codigo) {
    case ZIP_ER_NOENT: return QStringLiteral("o arquivo não foi encontrado.");
    case ZIP_ER_NOZIP: return QStringLiteral("o arquivo não é um arquivo ZIP.");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC: return QStringLiteral("o arquivo ZIP está corrompido (%1).").arg(daBiblioteca);
    case ZIP_ER_MEMORY: return QStringLiteral("memória insuficiente para ler o arquivo.");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        // For open and read errors the system code decides: no access gives the permission text, a
        // missing file the not-found text, and anything else falls through to the generic reason.
        if (sistema == EACCES || sistema == EPERM)
            return QStringLiteral("sem permissão para ler o arquivo.");
        if (sistema == ENOENT)
            return QStringLiteral("o arquivo não foi encontrado.");
        break;
    default: break;
    }
    return QStringLiteral("não foi possível ler o arquivo (%1).").arg(daBiblioteca);
}

QString motivoZip(zip_error_t *erro)
{
    return motivoZip(zip_error_code_zip(erro), zip_error_code_system(erro),
                     QString::fromLocal8Bit(zip_error_strerror(erro)));
}

}  // namespace

LeitorEntradaZip::~LeitorEntradaZip() { fechar(); }

void LeitorEntradaZip::fechar()
{
    if (m_arquivo) {
        zip_fclose(m_arquivo);
        m_arquivo = nullptr;
    }
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    m_buffer.clear();
    m_pos = 0;
    m_busca = 0;
    m_linhas = 0;
}

void LeitorEntradaZip::abrir(const QString &arquivo, const QString &entrada, qint64 limite)
{
    // Reopening first drops any previous entry, so one reader can be reused.
    fechar();
    m_nome = entrada;
    m_limite = limite;
    m_lidos = m_descomprimidos = 0;
    m_fim = false;
    int erro = 0;
    m_zip = zip_open(arquivo.toLocal8Bit().constData(), ZIP_RDONLY, &erro);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, erro);
        // The system's reason for an open that failed is in errno.
        if (erro == ZIP_ER_OPEN || erro == ZIP_ER_READ)
            ze.sys_err = errno;
        const QString motivo = motivoZip(&ze);
        zip_error_fini(&ze);
        throw ZipError(extrair() + QStringLiteral("\n%1: %2").arg(arquivo, motivo));
    }
    // Only an entry at the top level counts: "sub/CEP.txt" or "../CEP.txt" is not it.
    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    zip_int64_t achado = -1;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char *nome = zip_get_name(m_zip, zip_uint64_t(i), 0);
        if (!nome)
            continue;
        const QString s = QString::fromLocal8Bit(nome);
        // The comparison ignores case, so "cep.TXT" matches "CEP.txt"; the first matching entry is
        // used.
        if (!s.contains(u'/') && !s.contains(u'\\') && s.compare(entrada, Qt::CaseInsensitive) == 0) {
            achado = i;
            break;
        }
    }
    if (achado < 0) {
        fechar();
        throw ZipError(extrair() + QStringLiteral("\nO arquivo %1 não contém %2.").arg(arquivo, entrada));
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // Without a known size the entry cannot be checked against the limit, so it is refused.
    if (zip_stat_index(m_zip, zip_uint64_t(achado), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        fechar();
        throw ZipError(extrair() + QStringLiteral("\n%1: entrada %2 ilegível.").arg(arquivo, entrada));
    }
    m_tamanho = qint64(st.size);
    // The declared size is rejected before any byte is decompressed; encher checks the actual
    // count again while reading.
    if (st.size > zip_uint64_t(m_limite)) {
        fechar();
        throw ZipError(extrair()
                       + QStringLiteral("\n%1: a entrada %2 declara %3 bytes, acima do limite de %4.")
                             .arg(arquivo, entrada)
                             .arg(qulonglong(st.size))
                             .arg(m_limite));
    }
    // Each failing step after the open calls fechar before throwing, so a failed abrir leaves no
    // handles open.
    m_arquivo = zip_fopen_index(m_zip, zip_uint64_t(achado), 0);
    if (!m_arquivo) {
        const QString motivo = motivoZip(zip_get_error(m_zip));
        fechar();
        throw ZipError(extrair() + QStringLiteral("\n%1: %2").arg(arquivo, motivo));
    }
}

bool LeitorEntradaZip::encher()
{
    if (m_fim || !m_arquivo)
        return false;
    // Consumed bytes are dropped before reading, and m_busca moves back by the same amount so it
    // still points at the first unsearched byte.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_busca -= m_pos;
        m_pos = 0;
    }
    const qsizetype antes = m_buffer.size();
    m_buffer.resize(antes + kBloco);
    const zip_int64_t n = zip_fread(m_arquivo, m_buffer.data() + antes, zip_uint64_t(kBloco));
    if (n < 0) {
        const QString motivo = motivoZip(zip_file_get_error(m_arquivo));
        // On a read error the buffer is cut back to the bytes it held, dropping the unfilled
        // block.
        m_buffer.resize(antes);
        throw ZipError(extrair() + QStringLiteral("\n%1: %2").arg(m_nome, motivo));
    }
    m_buffer.resize(antes + qsizetype(n));
    m_descomprimidos += n;
    // The declared size is what the size checks trusted: an entry that yields
    // more is not the file it claims to be.
    if (m_descomprimidos > m_tamanho)
        throw ZipError(
            extrair()
            + QStringLiteral("\n%1: a entrada tem mais bytes do que os %2 que declara.").arg(m_nome).arg(m_tamanho));
    if (m_descomprimidos > m_limite)
        throw ZipError(extrair()
                       + QStringLiteral("\n%1: a entrada passa do limite de %2 bytes.").arg(m_nome).arg(m_limite));
    // A read of zero bytes marks the end; later calls return false without reading.
    if (n == 0)
        m_fim = true;
    return n > 0;
}

bool LeitorEntradaZip::proximaLinha(QByteArray &linha)
{
    for (;;) {
        // Only the bytes not searched before are searched, so a long line
        // costs its length once.
        const char *d = m_buffer.constData();
        qsizetype fim = -1;
        for (qsizetype i = m_busca; i < m_buffer.size(); ++i) {
            if (d[i] == '\n' || d[i] == '\r') {
                fim = i;
                break;
            }
        }
        if (fim >= 0 && d[fim] == '\r' && fim + 1 == m_buffer.size() && !m_fim) {
            // A CR ends the bytes read: the next one tells a CRLF from a lone CR.
            m_busca = fim;
            // If encher reaches the end instead, m_fim is set and the next pass treats this CR as
            // a lone line end.
            encher();
            continue;
        }
        if (fim >= 0) {
            qsizetype proximo = fim + 1;
            // A CRLF consumes both bytes: in "A\r\nB" the first line is "A" and the next starts at
            // "B".
            if (m_buffer[fim] == '\r' && proximo < m_buffer.size() && m_buffer[proximo] == '\n')
                ++proximo;
            return entregar(linha, fim, proximo);
        }
        m_busca = m_buffer.size();
        // This runs before each refill, so an unfinished line never holds more than about
        // kLinhaMaxima plus one block in the buffer.
        if (m_buffer.size() - m_pos > kLinhaMaxima)
            recusarLinhaLonga();
        if (!encher()) {
            if (m_pos >= m_buffer.size())
                return false;
            // The last line has no line end.
            return entregar(linha, m_buffer.size(), m_buffer.size());
        }
    }
}

bool LeitorEntradaZip::entregar(QByteArray &linha, qsizetype fim, qsizetype proximo)
{
    // The length excludes the line end, so a line of exactly kLinhaMaxima bytes is accepted.
    if (fim - m_pos > kLinhaMaxima)
        recusarLinhaLonga();
    ++m_linhas;
    linha = m_buffer.mid(m_pos, fim - m_pos);
    // m_lidos also counts the line end, so it advances by every byte consumed.
    m_lidos += proximo - m_pos;
    m_pos = proximo;
    m_busca = m_pos;
    return true;
}

void LeitorEntradaZip::recusarLinhaLonga()
{
    // m_linhas counts only the lines already delivered, so the refused line is number m_linhas +
    // 1.
    throw ZipError(
        extrair()
        + QStringLiteral("\n%1: a linha %2 tem mais de %3 bytes.").arg(m_nome).arg(m_linhas + 1).arg(kLinhaMaxima));
}

}  // namespace reference
