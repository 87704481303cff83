#include "core/reports/DelimitedText.h"

#include "core/base/Win1252.h"

namespace reports {

namespace {
// Written in blocks: a line per write() would cost a system call each.
constexpr qsizetype kBloco = 256 * 1024;
}  // namespace

QString SemBrancosADireita(const QString &valor)
{
    qsizetype fim = valor.size();
    while (fim > 0 && valor.at(fim - 1) == u' ')
        --fim;
    return valor.left(fim);
}

QString CampoDeTexto(const QString &valor)
{
    QString t = SemBrancosADireita(valor);
    // Most values hold none of these: they are then not copied.
    qsizetype i = 0;
    const QChar *d = t.constData();
    while (i < t.size() && d[i] != u';' && d[i] != u'\r' && d[i] != u'\n')
        ++i;
    if (i == t.size())
        return t;
    QChar *w = t.data();
    for (; i < t.size(); ++i)
        if (w[i] == u';' || w[i] == u'\r' || w[i] == u'\n')
            w[i] = u' ';
    return t;
}

namespace {

// Appended in place: a field is a few bytes, a buffer per field would cost more
// than the field.
void acrescentar(QByteArray &destino, const QString &texto)
{
    const qsizetype n = destino.size();
    destino.resize(n + texto.size());
    char *dst = destino.data() + n;
    const QChar *src = texto.constData();
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t ch = src[i].unicode();
        const int b = ch < 0x80 ? ch : win1252::byteOf(ch);
        dst[i] = static_cast<char>(b < 0 ? '?' : b);
    }
}

}  // namespace

ArquivoDelimitado::ArquivoDelimitado(const QString &arquivo) : m_arquivo(arquivo) {}

bool ArquivoDelimitado::abrir()
{
    m_buffer.reserve(kBloco + 4096);
    return m_arquivo.abrir();
}

void ArquivoDelimitado::esvaziar(bool tudo)
{
    if (m_buffer.isEmpty() || (!tudo && m_buffer.size() < kBloco))
        return;
    // A failed write is kept by the output and ends the file at concluir().
    m_arquivo.gravar(m_buffer);
    m_buffer.clear();
}

void ArquivoDelimitado::linhaCrua(const QString &linha)
{
    m_buffer += win1252::encode(linha);
    m_buffer += "\r\n";
    esvaziar(false);
}

void ArquivoDelimitado::linha(const QStringList &valores)
{
    for (const QString &v : valores) {
        acrescentar(m_buffer, CampoDeTexto(v));
        m_buffer += ';';
    }
    m_buffer += "\r\n";
    esvaziar(false);
}

void ArquivoDelimitado::linhaDeCampos(const QStringList &campos)
{
    for (const QString &v : campos) {
        acrescentar(m_buffer, v);
        m_buffer += ';';
    }
    m_buffer += "\r\n";
    esvaziar(false);
}

bool ArquivoDelimitado::concluir()
{
    esvaziar(true);
    return m_arquivo.concluir();
}

bool ArquivoDelimitado::terminar()
{
    esvaziar(true);
    return m_arquivo.terminar();
}

void ArquivoDelimitado::descartar() { m_arquivo.desfazer(); }

QString ArquivoDelimitado::erro() const { return m_arquivo.erro(); }

}  // namespace reports
