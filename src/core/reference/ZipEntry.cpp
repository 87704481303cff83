#include "core/reference/ZipEntry.h"

#include <zip.h>

namespace reference {
namespace {

constexpr qint64 kBloco = 256 * 1024;

QString extrair() { return QStringLiteral("ERRO AO TENTAR EXTRAIR O ARQUIVO!"); }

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
}

void LeitorEntradaZip::abrir(const QString &arquivo, const QString &entrada, qint64 limite)
{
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
        const QString motivo = QString::fromLocal8Bit(zip_error_strerror(&ze));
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
    if (zip_stat_index(m_zip, zip_uint64_t(achado), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        fechar();
        throw ZipError(extrair() + QStringLiteral("\n%1: entrada %2 ilegível.").arg(arquivo, entrada));
    }
    m_tamanho = qint64(st.size);
    if (st.size > zip_uint64_t(m_limite)) {
        fechar();
        throw ZipError(extrair()
                       + QStringLiteral("\n%1: a entrada %2 declara %3 bytes, acima do limite de %4.")
                             .arg(arquivo, entrada)
                             .arg(qulonglong(st.size))
                             .arg(m_limite));
    }
    m_arquivo = zip_fopen_index(m_zip, zip_uint64_t(achado), 0);
    if (!m_arquivo) {
        const QString motivo = QString::fromLocal8Bit(zip_strerror(m_zip));
        fechar();
        throw ZipError(extrair() + QStringLiteral("\n%1: %2").arg(arquivo, motivo));
    }
}

bool LeitorEntradaZip::encher()
{
    if (m_fim || !m_arquivo)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype antes = m_buffer.size();
    m_buffer.resize(antes + kBloco);
    const zip_int64_t n = zip_fread(m_arquivo, m_buffer.data() + antes, zip_uint64_t(kBloco));
    if (n < 0) {
        const QString motivo = QString::fromLocal8Bit(zip_file_strerror(m_arquivo));
        m_buffer.resize(antes);
        throw ZipError(extrair() + QStringLiteral("\n%1: %2").arg(m_nome, motivo));
    }
    m_buffer.resize(antes + qsizetype(n));
    m_descomprimidos += n;
    if (m_descomprimidos > m_limite)
        throw ZipError(extrair()
                       + QStringLiteral("\n%1: a entrada passa do limite de %2 bytes.").arg(m_nome).arg(m_limite));
    if (n == 0)
        m_fim = true;
    return n > 0;
}

bool LeitorEntradaZip::proximaLinha(QByteArray &linha)
{
    for (;;) {
        const qsizetype nl = m_buffer.indexOf('\n', m_pos);
        if (nl >= 0) {
            qsizetype fim = nl;
            if (fim > m_pos && m_buffer[fim - 1] == '\r')
                --fim;
            linha = m_buffer.mid(m_pos, fim - m_pos);
            m_lidos += nl + 1 - m_pos;
            m_pos = nl + 1;
            return true;
        }
        if (!encher()) {
            if (m_pos >= m_buffer.size())
                return false;
            // The last line has no line end.
            linha = m_buffer.mid(m_pos);
            if (linha.endsWith('\r'))
                linha.chop(1);
            m_lidos += m_buffer.size() - m_pos;
            m_pos = m_buffer.size();
            return true;
        }
    }
}

}  // namespace reference
