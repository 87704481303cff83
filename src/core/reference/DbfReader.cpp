/*
 * Reads dBASE tables without loading them whole. AbrirDBF checks the 32-byte header and the field
 * descriptors against the file's real size, then builds the field list with each field's offset in
 * the record. LerRegistroDBF makes one record current by loading the block of up to 64 KiB that
 * holds it, and campo, ValorCampoDBF and apagado read from that current record. Every failure goes
 * through falha, which throws DbfError. A failure while opening closes the file before the error
 * reaches the caller.
 */
#include "core/reference/DbfReader.h"

#include "core/base/Win1252.h"

#include <QFileInfo>
#include <cstring>

namespace reference {
namespace {

constexpr int kCabecalho = 32;
constexpr int kDescritor = 32;
// The 0x30 layout carries a 263-byte block after the descriptors.
constexpr int kBlocoExtra30 = 263;
// Size of the read buffer and also the largest record accepted, so at least one record always fits
// in a block.
constexpr int kTamanhoBloco = 64 * 1024;

// Header numbers are little-endian, as dBASE stores them.
quint16 le16(const unsigned char *p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const unsigned char *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

}  // namespace

void ArquivoDBF::falha(const QString &texto) const { throw DbfError(texto); }

void ArquivoDBF::AbrirDBF(const QString &caminho)
{
    // Reopening drops the previous file, fields and buffer first, so fields never accumulate
    // across opens.
    FecharDBF();
    m_nome = caminho;
    const QFileInfo info(caminho);
    if (!info.exists() || !info.isFile())
        falha(QStringLiteral("OPEN:Arquivo %1 não encontrado!").arg(caminho));
    m_file.setFileName(caminho);
    if (!m_file.open(QIODevice::ReadOnly))
        falha(QStringLiteral("OPEN:Arquivo %1 com acesso negado! (%2)").arg(caminho, m_file.errorString()));

    try {
        const qint64 tamanho = m_file.size();
        unsigned char h[kCabecalho];
        if (tamanho < kCabecalho || m_file.read(reinterpret_cast<char *>(h), kCabecalho) != kCabecalho)
            falha(QStringLiteral("OPEN:Arquivo %1 inválido: menor que o cabeçalho de uma tabela DBF.").arg(caminho));
        const quint8 versao = h[0];
        // The count goes through qint32, so a stored count of 2^31 or more reads as negative and
        // is refused below instead of overflowing int later.
        const qint64 registros = qint32(le32(h + 4));
        m_tamanhoCabecalho = le16(h + 8);
        m_tamanhoRegistro = le16(h + 10);
        const int extra = versao == 0x30 ? kBlocoExtra30 : 0;
        if (registros < 0)
            falha(QStringLiteral("OPEN:Arquivo %1 inválido: número de registros negativo.").arg(caminho));
        // The header must hold at least the 32-byte header, one descriptor and the 0x0D
        // terminator, plus the extra block for 0x30 files: 32+32+1 = 65 bytes for a 0x03 file.
        if (m_tamanhoCabecalho < kCabecalho + kDescritor + 1 + extra || m_tamanhoCabecalho > tamanho)
            falha(QStringLiteral("OPEN:Arquivo %1 inválido: tamanho do cabeçalho (%2) incorreto.")
                      .arg(caminho)
                      .arg(m_tamanhoCabecalho));
        if (m_tamanhoRegistro < 2 || m_tamanhoRegistro > kTamanhoBloco)
            falha(QStringLiteral("OPEN:Arquivo %1 inválido: tamanho do registro (%2) incorreto.")
                      .arg(caminho)
                      .arg(m_tamanhoRegistro));
        // With at most 2^31-1 records of at most 65536 bytes, the product stays within qint64.
        if (qint64(m_tamanhoCabecalho) + registros * m_tamanhoRegistro > tamanho)
            falha(
                QStringLiteral("OPEN:Arquivo %1 truncado: o cabeçalho anuncia %2 registros e o arquivo não os contém.")
                    .arg(caminho)
                    .arg(registros));
        m_registros = int(registros);

        // Descriptor count from the header length; a 0x0D byte may end the list sooner.
        const int quantidade = (m_tamanhoCabecalho - 1 - extra) / kDescritor - 1;
        // Example: a 0x03 header of 97 bytes gives (97-1-0)/32-1 = 2 descriptors, and its last
        // byte is the terminator.
        const QByteArray descritores = m_file.read(qint64(quantidade) * kDescritor);
        if (descritores.size() != quantidade * kDescritor)
            falha(QStringLiteral("OPEN:Arquivo %1 inválido: descritores de campo incompletos.").arg(caminho));
        // Offsets start at 1 because byte 0 of every record is the deletion mark.
        int deslocamento = 1;
        for (int i = 0; i < quantidade; ++i) {
            const auto *d = reinterpret_cast<const unsigned char *>(descritores.constData()) + i * kDescritor;
            if (d[0] == 0x0D)
                break;
            CampoDBF campo;
            int n = 0;
            // Names take up to 10 bytes and end at the first NUL.
            while (n < 10 && d[n])
                ++n;
            campo.nome = win1252::decode(reinterpret_cast<const char *>(d), n);
            campo.tipo = char(d[11]);
            campo.tamanho = d[16];
            campo.decimais = d[17];
            campo.deslocamento = deslocamento;
            deslocamento += campo.tamanho;
            // Fields whose sizes add up past the record length are refused, so campo never reads
            // outside a record.
            if (deslocamento > m_tamanhoRegistro)
                falha(QStringLiteral("OPEN:Arquivo %1 inválido: o campo %2 ultrapassa o tamanho do registro (%3).")
                          .arg(caminho, campo.nome)
                          .arg(m_tamanhoRegistro));
            m_campos.append(campo);
        }
        // Example: 100-byte records give 655 records per block and a 65,500-byte buffer.
        m_registrosPorBloco = qMax(1, kTamanhoBloco / m_tamanhoRegistro);
        m_bloco.resize(qsizetype(m_registrosPorBloco) * m_tamanhoRegistro);
        m_blocoAtual = -1;
    } catch (...) {
        // Any failure after the file was opened closes it and clears the state before the DbfError
        // goes on, so aberto() is false after a failed open.
        FecharDBF();
        throw;
    }
}

void ArquivoDBF::LerRegistroDBF(int numero)
{
    if (!m_file.isOpen())
        falha(QStringLiteral("Read:Arquivo %1 não Aberto!").arg(m_nome));
    if (numero < 1 || numero > m_registros)
        falha(QStringLiteral("Read:Arquivo %1 número de reg.inválido %2!").arg(m_nome).arg(numero));
    // Example with 655 records per block: record 1000 lies in block 999/655 = 1, which starts at
    // index 655. That block is read whole, or shorter if it is the last. The current pointer is
    // then 344 records into the buffer.
    const qint64 bloco = (numero - 1) / m_registrosPorBloco;
    if (bloco != m_blocoAtual) {
        const qint64 primeiro = bloco * m_registrosPorBloco;
        const qint64 quantos = qMin<qint64>(m_registrosPorBloco, m_registros - primeiro);
        const qint64 bytes = quantos * m_tamanhoRegistro;
        if (!m_file.seek(m_tamanhoCabecalho + primeiro * m_tamanhoRegistro)
            || m_file.read(m_bloco.data(), bytes) != bytes) {
            // The block is marked as not loaded because the buffer may hold part of a failed read,
            // so the next call reads it again.
            m_blocoAtual = -1;
            falha(QStringLiteral("Read:Arquivo %1: falha de leitura do registro %2.").arg(m_nome).arg(numero));
        }
        m_blocoAtual = bloco;
    }
    m_atual = m_bloco.constData() + ((numero - 1) % m_registrosPorBloco) * qint64(m_tamanhoRegistro);
}

int ArquivoDBF::IndiceCampoDBF(const QString &nome) const
{
    // Stays 0 when no field matches; campo and ValorCampoDBF treat 0 as an empty value.
    int achado = 0;
    for (int i = 0; i < m_campos.size(); ++i)
        if (m_campos[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
            achado = i + 1;  // the later of two equal names wins
    return achado;
}

QByteArrayView ArquivoDBF::campo(int indice) const
{
    // Index 0, an unknown index or no current record gives an empty view instead of an error.
    if (indice < 1 || indice > m_campos.size() || !m_atual)
        return {};
    const CampoDBF &c = m_campos[indice - 1];
    return QByteArrayView(m_atual + c.deslocamento, c.tamanho);
}

QString ArquivoDBF::ValorCampoDBF(int indice) const
{
    const QByteArrayView v = campo(indice);
    return win1252::decode(v.data(), v.size());
}

// False when no record has been read.
bool ArquivoDBF::apagado() const { return m_atual && *m_atual == '*'; }

void ArquivoDBF::FecharDBF()
{
    if (m_file.isOpen())
        m_file.close();
    // Clearing the fields and the current pointer makes campo empty and apagado false after
    // closing.
    m_campos.clear();
    m_bloco.clear();
    m_blocoAtual = -1;
    m_atual = nullptr;
    m_registros = 0;
}

}  // namespace reference
