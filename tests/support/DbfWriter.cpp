/*
 * Produces dBASE tables for tests. EscritorDBF streams a header, field descriptors and fixed-width
 * records into a buffer, flushes that buffer to a file or to memory, and patches the record count
 * on close. MontarDbf turns "NAME:T:width[:decimals]" specs and text rows into an in-memory table;
 * GravarDbf writes it to disk, EscreverKit writes a whole reference kit with it, and CriarZip
 * packs byte entries into an archive. The writer is complete only after fechar(), called directly
 * or by the destructor.
 */
#include "support/DbfWriter.h"

#include "core/base/Win1252.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <zip.h>

EscritorDBF::EscritorDBF(const QString &caminho, std::vector<CampoGerado> campos, quint8 versao)
    : m_file(std::make_unique<QFile>(caminho)), m_campos(std::move(campos))
{
    // Truncate, so that a shorter table never leaves the tail of an older file behind.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + caminho.toStdString());
    iniciar(versao);
}

// Without a file, descarregar appends to m_memoria instead.
EscritorDBF::EscritorDBF(std::vector<CampoGerado> campos, quint8 versao) : m_campos(std::move(campos))
{
    iniciar(versao);
}

void EscritorDBF::iniciar(quint8 versao)
{
    // The record length starts at 1 for the deletion-mark byte and adds each field width; for
    // example, fields C:6 and N:12 give 19.
    for (const CampoGerado &c : m_campos)
        m_tamanhoRegistro += c.tamanho;
    const int bloco = versao == 0x30 ? 263 : 0;
    // Header length is the 32-byte header, plus one 32-byte descriptor per field, plus the CR
    // terminator, plus the optional block. For example, three fields in version 0x03 give 32+96+1
    // = 129.
    const int cabecalho = 32 + 32 * int(m_campos.size()) + 1 + bloco;

    QByteArray h(32, '\0');
    h[0] = char(versao);
    h[1] = char(124);  // last update 2024-01-01
    h[2] = 1;
    h[3] = 1;
    // Header and record lengths are stored little-endian in two bytes each; 129 is stored as 0x81,
    // 0x00.
    h[8] = char(cabecalho & 0xff);
    h[9] = char(cabecalho >> 8);
    h[10] = char(m_tamanhoRegistro & 0xff);
    h[11] = char(m_tamanhoRegistro >> 8);
    m_buffer = h;
    for (const CampoGerado &c : m_campos) {
        QByteArray d(32, '\0');
        // Names longer than 10 bytes are cut, and the rest of the 11-byte name area stays zero.
        std::memcpy(d.data(), c.nome.constData(), size_t(std::min<qsizetype>(c.nome.size(), 10)));
        d[11] = c.tipo;
        // Width and decimals each occupy a single byte of the descriptor.
        d[16] = char(c.tamanho);
        d[17] = char(c.decimais);
        m_buffer += d;
    }
    m_buffer += '\r';
    m_buffer += QByteArray(bloco, '\0');
}

EscritorDBF::~EscritorDBF()
{
    if (m_aberto)
        fechar();
}

void EscritorDBF::registro(const QList<QByteArray> &valores, bool apagado)
{
    m_buffer += apagado ? '*' : ' ';
    for (size_t i = 0; i < m_campos.size(); ++i) {
        const CampoGerado &c = m_campos[i];
        // Missing values are blank and longer ones are cut, so every record is exactly
        // m_tamanhoRegistro bytes.
        const QByteArray v = i < size_t(valores.size()) ? valores[qsizetype(i)].left(c.tamanho) : QByteArray();
        const QByteArray pad(c.tamanho - v.size(), ' ');
        // For example, "5" in an N:4 field becomes "   5", and in a C:4 field it becomes "5   ".
        if (c.tipo == 'N')
            m_buffer += pad + v;
        else
            m_buffer += v + pad;
    }
    ++m_registros;
    // Once the buffer passes 1 MiB it is flushed, so a file-backed table is written in chunks
    // rather than held whole.
    if (m_buffer.size() > (1 << 20))
        descarregar();
}

void EscritorDBF::descarregar()
{
    if (!m_file)
        m_memoria += m_buffer;
    else if (m_file->write(m_buffer) != m_buffer.size())
        throw std::runtime_error("cannot write " + m_file->fileName().toStdString());
    m_buffer.clear();
}

void EscritorDBF::fechar()
{
    // Cleared first, so the destructor does not close the table a second time.
    m_aberto = false;
    // The end-of-file mark goes after the last record.
    m_buffer += char(0x1a);
    descarregar();
    const quint32 n = quint32(m_registros);
    // The record count is written as 32-bit little-endian at header offset 4; it is known only
    // now.
    const char contagem[4] = {char(n & 0xff), char((n >> 8) & 0xff), char((n >> 16) & 0xff), char(n >> 24)};
    if (!m_file) {
        // After the flush, m_memoria begins with the header, so offset 4 lies inside it.
        std::memcpy(m_memoria.data() + 4, contagem, 4);
        return;
    }
    // Rewrites the four count bytes in place after the records have been streamed.
    m_file->seek(4);
    m_file->write(contagem, 4);
    m_file->close();
}

QByteArray MontarDbf(const DbfEscrita &d)
{
    std::vector<CampoGerado> campos;
    for (const QString &c : d.campos) {
        // For example, "PA_TOTAL:N:12:2" gives name PA_TOTAL, type N, width 12 and 2 decimals;
        // with no fourth part, decimals default to 0.
        const QStringList p = c.split(u':');
        QByteArray nome = p[0].toLatin1();
        if (d.nomesMinusculos)
            nome = nome.toLower();
        campos.push_back({nome, p[1].at(0).toLatin1(), p[2].toInt(), p.value(3, "0").toInt()});
    }
    EscritorDBF w(std::move(campos), d.versao);
    for (const QStringList &linha : d.linhas) {
        QList<QByteArray> valores;
        bool apagado = false;
        for (qsizetype i = 0; i < linha.size(); ++i) {
            QString v = linha[i];
            // A leading '*' on the first value marks the row deleted and is dropped from the
            // stored value.
            if (i == 0 && v.startsWith(u'*')) {
                apagado = true;
                v = v.mid(1);
            }
            // Values are stored as Windows-1252 bytes, so an accented letter takes one byte and
            // counts once against the width.
            valores << win1252::encode(v);
        }
        w.registro(valores, apagado);
    }
    w.fechar();
    return w.bytes();
}

void GravarDbf(const QString &caminho, const DbfEscrita &d)
{
    QFile f(caminho);
    // qFatal aborts the test run when the file cannot be opened.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    f.write(MontarDbf(d));
}

const QStringList kCamposPa = {"PA_CMP:C:6",    "PA_ID:C:9",      "PA_DV:C:1",      "PA_TOTAL:N:12:2",
                               "PA_DC:C:60",    "PA_IDADEMX:N:4", "PA_IDADEMN:N:4", "PA_SEXO:C:1",
                               "PA_QTDMAX:N:6", "PA_ELETIVA:C:1", "PA_PROCCEO:C:1", "PA_CCMANAL:C:2"};

// Builds a row in kCamposPa's field order; the fixed values fill the check digit, description,
// minimum age, sex, maximum quantity and the three flags.
QStringList KitPa(const QString &cmp, const QString &id, const QString &total, const QString &idade)
{
    return {cmp, id, "1", total, QStringLiteral("PROCEDIMENTO ") + id, idade, "0", "A", "1", "S", " ", "  "};
}

void EscreverKit(const QString &pasta, const QList<QStringList> &procedimentos, bool semPasrv,
                 const QStringList &camposPa)
{
    // Writes eight tables, or seven without S_PASRV; camposPa lets a test write S_PA with a
    // different field list.
    GravarDbf(pasta + "/S_PA.DBF", {camposPa, procedimentos});
    GravarDbf(pasta + "/S_PAPA.DBF",
              {{"PAPA_CMP:C:6", "PAPA_TRAT:C:2", "PAPA_PRINC:C:9", "PAPA_SECUN:C:9", "PAPA_QTMAX:C:4"},
               {{"202401", "01", "030101001", "030101002", "2"}}});
    GravarDbf(pasta + "/S_PACBO.DBF", {{"PACBO_CMP:C:6", "PACBO_PA:C:9", "PACBO_CBO:C:6"},
                                       {{"202401", "030101001", "225125"}, {"202312", "030101001", "225125"}}});
    GravarDbf(pasta + "/S_CDN.DBF", {{"CDN_TB:C:2", "CDN_IT:C:10", "CDN_DSCR:C:40"},
                                     {{"55", "1", QStringLiteral("202401 KIT JANEIRO")},
                                      {"28", "01", QStringLiteral("DEMANDA ESPONTÂNEA Nº 1")}}});
    GravarDbf(pasta + "/S_PACID.DBF", {{"PACID_CMP:C:6", "PACID_PA:C:9", "PACID_CID:C:4", "PACID_PRIN:C:1"},
                                       {{"202401", "030101001", "A000", "P"}}});
    // The municipality name is written with surrounding blanks and an accented letter, then padded
    // to 40 bytes.
    GravarDbf(pasta + "/CADMUN.DBF", {{"CODUF:C:2", "CODMUNIC:C:4", "NOME:C:40", "CONDIC:C:2", "DTHABIL:C:6"},
                                      {{"35", "5030", QStringLiteral("  SÃO PAULO  "), "GE", "199801"}}});
    GravarDbf(pasta + "/S_CID.DBF", {{"CD_COD:C:4", "CD_DESCR:C:50", "RESTRSEXO:C:1", "CMP_INI:C:6", "CMP_FIM:C:6"},
                                     {{"A000", "COLERA", "0", "", ""}, {"B000", "OUTRA", "1", "201001", "202012"}}});
    if (!semPasrv)
        GravarDbf(pasta + "/S_PASRV.DBF", {{"PASRV_CMP:C:6", "PASRV_PA:C:9", "PASRV_SRV:C:3", "PASRV_CSF:C:3"},
                                           {{"202401", "030101001", "113", "003"}}});
}

void CriarZip(const QString &caminho, const QList<QPair<QString, QByteArray>> &entradas)
{
    int erro = 0;
    zip_t *z = zip_open(caminho.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    if (!z)
        qFatal("cannot create %s", qPrintable(caminho));
    for (const auto &[nome, conteudo] : entradas) {
        // The last argument 1 hands the malloc'd copy to libzip, which frees it, so the
        // QByteArray's storage is not needed after the loop.
        void *copia = malloc(size_t(conteudo.size()));
        memcpy(copia, conteudo.constData(), size_t(conteudo.size()));
        zip_source_t *src = zip_source_buffer(z, copia, zip_uint64_t(conteudo.size()), 1);
        zip_file_add(z, nome.toLocal8Bit().constData(), src, ZIP_FL_OVERWRITE);
    }
    // libzip writes the archive to disk only at zip_close.
    zip_close(z);
}
