/*
 * Builds report layouts out of positioned elements and paints them onto any paged device: the
 * preview, a printer or a PDF. The element builders fill Elemento values whose text comes from a
 * function of the Contexto. Pintor reads rows one at a time from a FonteDeLinhas, measures each
 * row's bands (group header, then detail or sub-detail), starts a new page when they do not fit,
 * and paints them; the page header, page footer and summary are painted at page start, page end
 * and after the last row. Painting only draws the Items that medir prepared, so each band is
 * measured against the current Contexto before it is drawn. GravarPdf runs this into a file
 * written aside and keeps it only when the printing finished.
 */
#include "core/reports/Report.h"

#include "core/base/Interrupcao.h"
#include "core/base/Notifier.h"
#include "core/base/SafeOutput.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace reports {

// Each role's font: 7.5 pt body text, bold for labels, 13 and 10 pt bold titles, 6.5 pt small text
// and 8.5 pt fixed pitch; Pintor later turns the point size into pixels of its reference
// resolution.
QFont Fonte(Papel papel)
{
    QFont f(QString::fromLatin1(kFamiliaFonte));
    // Outlines without hinting measure the same on every device, so a line
    // breaks at the same word in the preview, on paper and in the PDF.
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "fi" stays two letters, so a reader of the PDF's text
    // (a search, a copy, pdftotext) finds the words as printed.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    switch (papel) {
    case Papel::Titulo:
        f.setPointSizeF(13);
        f.setBold(true);
        break;
    case Papel::Subtitulo:
        f.setPointSizeF(10);
        f.setBold(true);
        break;
    case Papel::Rotulo:
        f.setPointSizeF(7.5);
        f.setBold(true);
        break;
    case Papel::Texto: f.setPointSizeF(7.5); break;
    case Papel::TextoNegrito:
        f.setPointSizeF(7.5);
        f.setBold(true);
        break;
    case Papel::Pequeno: f.setPointSizeF(6.5); break;
    case Papel::Fixo:
        f.setFamily(QString::fromLatin1(kFamiliaFonteFixa));
        f.setFixedPitch(true);
        f.setPointSizeF(8.5);
        break;
    }
    return f;
}

Elemento Rotulo(double x, double y, double largura, double altura, const QString &texto, Papel papel,
                Qt::Alignment alinhamento)
{
    Elemento e;
    e.mm = QRectF(x, y, largura, altura);
    e.papel = papel;
    e.alinhamento = alinhamento;
    // The text is captured by value, so the label keeps its own copy of the string.
    e.texto = [texto](const Contexto &) { return texto; };
    return e;
}

Elemento Campo(double x, double y, double largura, double altura, TextoDe texto, Papel papel, Qt::Alignment alinhamento)
{
    Elemento e;
    e.mm = QRectF(x, y, largura, altura);
    e.papel = papel;
    e.alinhamento = alinhamento;
    e.texto = std::move(texto);
    return e;
}

Elemento Coluna(double x, double y, double largura, double altura, int coluna, Papel papel, Qt::Alignment alinhamento)
{
    return Campo(
        x, y, largura, altura,
        [coluna](const Contexto &c) {
            // With no current row, or a column past the row's values, the text is empty, and
            // pintar draws nothing for it.
            return c.linha && coluna < c.linha->valores.size() ? c.linha->valores.at(coluna) : QString();
        },
        papel, alinhamento);
}

Elemento TextoQuebrado(double x, double y, double largura, double alturaLinha, TextoDe texto, Papel papel)
{
    Elemento e = Campo(x, y, largura, alturaLinha, std::move(texto), papel, Qt::AlignLeft | Qt::AlignTop);
    // Only an element marked quebrar is laid out over several lines by medir; the height given is
    // then the minimum, and it grows with the text.
    e.quebrar = true;
    return e;
}

Elemento Regua(double x1, double y, double x2, double espessura)
{
    Elemento e;
    e.tipo = Elemento::Tipo::Regua;
    // A rule has zero height: pintar draws it along the rectangle's top edge, from x1 to x2.
    e.mm = QRectF(x1, y, x2 - x1, 0);
    e.espessuraMm = espessura;
    return e;
}

Elemento Retangulo(double x, double y, double largura, double altura, const QColor &preenchimento)
{
    Elemento e;
    e.tipo = Elemento::Tipo::Retangulo;
    e.mm = QRectF(x, y, largura, altura);
    e.cor = preenchimento;
    return e;
}

namespace {

// At 1200 dpi one millimetre is 1200 / 25.4 ≈ 47.24 units, which is the m_escala that px
// multiplies by.
constexpr int kResolucaoReferencia = 1200;  // dots per inch of the layout

// A band measured for one row: its height and what to draw, in device units
// from the band's top-left corner.
struct Item {
    const Elemento *e = nullptr;
    QRectF r;
    QString texto;
    std::unique_ptr<QTextLayout> layout;  // a text of several lines, laid out once
};
// The Item pointers point into the Relatorio's bands, so the report must outlive the printing.
struct Medida {
    const Banda *banda = nullptr;
    double altura = 0;
    std::vector<Item> itens;
};

// Holds the state of one print run: the cursor m_y, the limit above the footer, and the Contexto
// (page, rows printed, current row) that the element texts read.
class Pintor {
public:
    Pintor(const Relatorio &r, QPagedPaintDevice &d, base::Progress *p, const std::function<void()> &desistir)
        : m_r(r), m_d(d), m_progresso(p), m_desistir(desistir)
    {
    }

    Impressao imprimir(FonteDeLinhas &fonte);

private:
    double px(double mm) const { return mm * m_escala; }
    void medir(const Banda &b, Medida &m);
    void pintar(const Medida &m, double y, int fundo);
    void pintarBandaFixa(const Banda &b, double y);
    void novaPagina(const Linha *ultima, const Linha *proxima);
    void fecharPagina();

    const Relatorio &m_r;
    QPagedPaintDevice &m_d;
    base::Progress *m_progresso;
    // Kept by reference, so the caller's function must live until imprimir returns.
    const std::function<void()> &m_desistir;
    QPainter m_p;
    double m_escala = 1;
    double m_larguraPagina = 0, m_esquerda = 0, m_topo = 0, m_largura = 0, m_limite = 0, m_rodape = 0;
    double m_y = 0;
    double m_inicioConteudo = 0;
    Contexto m_ctx;
    QFont m_fontes[kPapeis];
    std::unique_ptr<QFontMetricsF> m_metricas[kPapeis];
};

void Pintor::medir(const Banda &b, Medida &m)
{
    m.banda = &b;
    m.itens.clear();
    m.itens.reserve(size_t(b.elementos.size()));
    // The band's declared height is a minimum: any element that reaches lower makes the band
    // taller.
    double altura = px(b.alturaMm);
    for (const Elemento &e : b.elementos) {
        Item it;
        it.e = &e;
        it.r = QRectF(px(e.mm.x()), px(e.mm.y()), px(e.mm.width()), px(e.mm.height()));
        if (e.tipo == Elemento::Tipo::Texto) {
            it.texto = e.texto ? e.texto(m_ctx) : QString();
            const QFontMetricsF &fm = *m_metricas[int(e.papel)];
            // A text is laid out over several lines only when it must wrap, that is when it holds
            // a newline or is wider than its element; any other text is drawn by pintar on one
            // line.
            if (e.quebrar && !it.texto.isEmpty()
                && (it.texto.contains(QLatin1Char('\n')) || fm.horizontalAdvance(it.texto) > it.r.width())) {
                QTextOption opcao;
                // A word wider than the element is broken anywhere, so no line runs past the
                // element's edge.
                opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                it.layout = std::make_unique<QTextLayout>(it.texto, m_fontes[int(e.papel)]);
                it.layout->setTextOption(opcao);
                it.layout->beginLayout();
                double h = 0;
                for (QTextLine l = it.layout->createLine(); l.isValid(); l = it.layout->createLine()) {
                    l.setLineWidth(it.r.width());
                    l.setPosition(QPointF(0, h));
                    h += l.height();
                }
                it.layout->endLayout();
                // Example: an element at 2 mm from the band's top whose lines need 10 mm makes the
                // band at least 2 + 10 + 2 = 14 mm tall, in device units.
                if (h > it.r.height()) {
                    it.r.setHeight(h);
                    // A grown text keeps below it the room it has above.
                    altura = std::max(altura, it.r.bottom() + it.r.top());
                }
            }
        }
        altura = std::max(altura, it.r.bottom());
        m.itens.push_back(std::move(it));
    }
    m.altura = altura;
}

void Pintor::pintar(const Medida &m, double y, int fundo)
{
    const double x0 = m_esquerda;
    // Backgrounds cycle by the index passed in: with two colours, rows 0, 2, 4 get the first and
    // rows 1, 3, 5 the second.
    if (!m.banda->fundos.isEmpty())
        m_p.fillRect(QRectF(x0, y, m_largura, m.altura), m.banda->fundos.at(fundo % m.banda->fundos.size()));
    for (const Item &it : m.itens) {
        const Elemento &e = *it.e;
        const QRectF r = it.r.translated(x0, y);
        switch (e.tipo) {
        case Elemento::Tipo::Regua:
            // The pen is at least one device unit wide, so a zero or very thin rule still shows.
            m_p.setPen(QPen(e.cor, std::max(1.0, px(e.espessuraMm))));
            m_p.drawLine(QPointF(r.left(), r.top()), QPointF(r.right(), r.top()));
            break;
        case Elemento::Tipo::Retangulo: m_p.fillRect(r, e.cor); break;
        case Elemento::Tipo::Texto: {
            if (it.texto.isEmpty())
                break;
            m_p.setPen(e.cor);
            m_p.setFont(m_fontes[int(e.papel)]);
            if (it.layout) {
                it.layout->draw(&m_p, r.topLeft());
                break;
            }
            const QFontMetricsF &fm = *m_metricas[int(e.papel)];
            const double largura = fm.horizontalAdvance(it.texto);
            // A newline in a text that medir did not lay out also ends up here, where it is drawn
            // as a single line.
            if (largura > r.width() || it.texto.contains(QLatin1Char('\n'))) {
                // Does not fit: cut at the element's edge.
                m_p.drawText(r, int(e.alinhamento) | Qt::TextSingleLine, it.texto);
                break;
            }
            // A text that fits is placed by hand from the same metrics medir used: x from the
            // horizontal alignment, and the baseline from the vertical one, centred when neither
            // top nor bottom is set.
            double x = r.left();
            if (e.alinhamento & Qt::AlignRight)
                x = r.right() - largura;
            else if (e.alinhamento & Qt::AlignHCenter)
                x = r.left() + (r.width() - largura) / 2;
            double base;
            if (e.alinhamento & Qt::AlignTop)
                base = r.top() + fm.ascent();
            else if (e.alinhamento & Qt::AlignBottom)
                base = r.bottom() - fm.descent();
            else
                base = r.top() + (r.height() - fm.height()) / 2 + fm.ascent();
            m_p.drawText(QPointF(x, base), it.texto);
            break;
        }
        }
    }
}

void Pintor::pintarBandaFixa(const Banda &b, double y)
{
    // An empty band is neither measured nor drawn.
    if (b.vazia())
        return;
    Medida m;
    medir(b, m);
    pintar(m, y, 0);
}

void Pintor::fecharPagina()
{
    if (!m_r.rodapePagina.vazia())
        pintarBandaFixa(m_r.rodapePagina, m_rodape);
}

// Closes the current page with its footer, which sees the last row printed, then opens the next
// page with its header, which sees the row about to print; the first call only opens page 1.
void Pintor::novaPagina(const Linha *ultima, const Linha *proxima)
{
    // Asked at every page too, so even a short report can be stopped.
    if (m_progresso && m_progresso->stopRequested())
        throw base::Interrompido();
    if (m_ctx.pagina > 0) {
        m_ctx.linha = ultima;
        fecharPagina();
        m_d.newPage();
    }
    ++m_ctx.pagina;
    m_ctx.linha = proxima;
    m_y = m_topo;
    if (!m_r.cabecalhoPagina.vazia()) {
        Medida m;
        medir(m_r.cabecalhoPagina, m);
        pintar(m, m_y, 0);
        m_y += m.altura;
    }
    // Marks where rows begin below the header; imprimir compares m_y with it to tell whether the
    // page still holds no rows.
    m_inicioConteudo = m_y;
}

Impressao Pintor::imprimir(FonteDeLinhas &fonte)
{
    Impressao out;
    // The whole sheet is ours to place things on: the report keeps its own
    // margins.
    QPageLayout folha(QPageSize(m_r.papel), m_r.orientacao, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    folha.setMode(QPageLayout::FullPageMode);
    // This fails when the device does not accept the paper size or the orientation, before
    // anything has been drawn.
    if (!m_d.setPageLayout(folha))
        throw std::runtime_error("the report's paper size or orientation is not accepted by the device");
    if (!m_p.begin(&m_d))
        throw std::runtime_error("the report's page device could not be opened");
    // Laid out in units of a fixed resolution, with fonts sized in those
    // units, and scaled to the device: text is measured the same way for the
    // PDF, the preview and any printer, so their pages break alike.
    m_escala = kResolucaoReferencia / 25.4;
    // Painter coordinates stay in reference units: a 600 dpi PDF scales them by 600 / 1200 = 0.5.
    m_p.scale(m_d.logicalDpiX() / double(kResolucaoReferencia), m_d.logicalDpiY() / double(kResolucaoReferencia));
    for (int i = 0; i < kPapeis; ++i) {
        m_fontes[i] = Fonte(Papel(i));
        // Example: a 7.5 pt font at 1200 dpi gets 7.5 × 1200 / 72 = 125 pixels.
        m_fontes[i].setPixelSize(qRound(m_fontes[i].pointSizeF() * kResolucaoReferencia / 72.0));
        m_metricas[i] = std::make_unique<QFontMetricsF>(m_fontes[i]);
    }
    // QPageSize gives the portrait size, so landscape swaps it: a 210 × 297 mm sheet becomes 297
    // mm wide and 210 mm tall.
    const QSizeF pagina = m_r.orientacao == QPageLayout::Landscape
                              ? QPageSize(m_r.papel).size(QPageSize::Millimeter).transposed()
                              : QPageSize(m_r.papel).size(QPageSize::Millimeter);
    m_larguraPagina = px(pagina.width());
    m_esquerda = px(m_r.margensMm.left());
    m_topo = px(m_r.margensMm.top());
    m_largura = px(pagina.width() - m_r.margensMm.left() - m_r.margensMm.right());
    const double fundoPagina = px(pagina.height() - m_r.margensMm.bottom());
    {
        Medida rodape;
        if (!m_r.rodapePagina.vazia())
            medir(m_r.rodapePagina, rodape);
        // The footer is measured once, here, and its height holds for every page: both the content
        // limit and the footer's top are the bottom margin's line minus that height.
        m_rodape = fundoPagina - rodape.altura;
        m_limite = m_rodape;
    }

    base::ProgressoLimitado progresso(m_progresso);
    // A negative total means the source does not know its row count, so progress runs without a
    // total.
    const qint64 total = fonte.total();
    if (total >= 0)
        progresso.total(total);
    Linha linha, anterior;
    bool temAnterior = false;
    QString grupo;
    bool primeiroGrupo = true;
    // fundoSub restarts at 0 after each detail row, so sub-detail rows alternate their backgrounds
    // within each parent.
    int fundoDetalhe = 0, fundoSub = 0;
    Medida mg, mb;
    const auto texto = [this] {
        return QStringLiteral("Página %1 — %2 linha(s) impressas").arg(m_ctx.pagina).arg(m_ctx.linhas);
    };
    try {
        // The first row is read before the first page, whose header may show it.
        bool tem = fonte.proxima(linha);
        // Page 1 opens even when there are no rows, so an empty source still prints one page with
        // its header, summary and footer.
        novaPagina(nullptr, tem ? &linha : nullptr);
        for (; tem; tem = fonte.proxima(linha)) {
            m_ctx.linha = &linha;
            const bool sub = linha.nivel > 0;
            const Banda &banda = sub ? m_r.subDetalhe : m_r.detalhe;
            bool cabecalho = false;
            // Group headers only come before detail rows: the first detail row, or a new key,
            // starts a group, and sub-detail rows never change it.
            if (!sub && m_r.chaveGrupo) {
                QString chave = m_r.chaveGrupo(linha);
                if (primeiroGrupo || chave != grupo) {
                    cabecalho = !m_r.cabecalhoGrupo.vazia();
                    grupo = std::move(chave);
                    primeiroGrupo = false;
                }
            }
            // After a page break the row is measured again, because its texts may read the new
            // page number from the Contexto.
            auto medirLinha = [&] {
                double altura = 0;
                if (cabecalho) {
                    medir(m_r.cabecalhoGrupo, mg);
                    altura += mg.altura;
                }
                medir(banda, mb);
                return altura + mb.altura;
            };
            double altura = medirLinha();
            // A band that does not fit goes to the next page, unless the page
            // holds nothing yet: then it is cut at the footer.
            if (m_y + altura > m_limite && m_y > m_inicioConteudo) {
                novaPagina(temAnterior ? &anterior : nullptr, &linha);
                altura = medirLinha();
            }
            // A band taller than an empty page is clipped at the footer line and the cursor is set
            // to the limit, so the next row starts a new page.
            const bool cortar = m_y + altura > m_limite;
            if (cortar) {
                m_p.save();
                m_p.setClipRect(QRectF(0, m_y, m_larguraPagina, m_limite - m_y));
            }
            if (cabecalho) {
                pintar(mg, m_y, 0);
                m_y += mg.altura;
            }
            if (sub) {
                pintar(mb, m_y, fundoSub++);
            } else {
                pintar(mb, m_y, fundoDetalhe++);
                fundoSub = 0;
            }
            m_y += mb.altura;
            if (cortar) {
                m_p.restore();
                m_y = m_limite;
            }
            ++m_ctx.linhas;
            // The printed row moves into anterior, which feeds the next page's footer, and the
            // other buffer is reused for the next read.
            std::swap(anterior, linha);
            temAnterior = true;
            m_ctx.linha = &anterior;
            progresso.avancar(m_ctx.linhas, texto);
        }
        // The summary and the last footer see the last row printed, or no row when the source was
        // empty.
        m_ctx.linha = temAnterior ? &anterior : nullptr;
        if (!m_r.resumo.vazia()) {
            medir(m_r.resumo, mb);
            if (m_y + mb.altura > m_limite && m_y > m_inicioConteudo) {
                novaPagina(m_ctx.linha, m_ctx.linha);
                medir(m_r.resumo, mb);
            }
            pintar(mb, m_y, 0);
            m_y += mb.altura;
        }
        fecharPagina();
        progresso.avancar(m_ctx.linhas, texto, true);
    } catch (const base::Interrompido &) {
        out.interrompida = true;
        if (m_desistir)
            m_desistir();
    } catch (...) {
        if (m_desistir)
            m_desistir();
        m_p.end();
        throw;
    }
    m_p.end();
    out.paginas = m_ctx.pagina;
    out.linhas = m_ctx.linhas;
    return out;
}

}  // namespace

Impressao Imprimir(const Relatorio &relatorio, FonteDeLinhas &fonte, QPagedPaintDevice &dispositivo,
                   base::Progress *progresso, const std::function<void()> &desistir)
{
    Pintor p(relatorio, dispositivo, progresso, desistir);
    return p.imprimir(fonte);
}

// Refused when the file cannot be opened and SaidaSegura reports a refusal, failed on any other
// opening error; an interrupted print discards whatever was written.
ResultadoPdf GravarPdf(const Relatorio &relatorio, FonteDeLinhas &fonte, const QString &arquivo,
                       base::Progress *progresso)
{
    ResultadoPdf out;
    // Written aside and put in place only when complete.
    base::SaidaSegura arq(arquivo);
    if (!arq.abrir()) {
        const QString texto = QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO %1: %2").arg(arquivo, arq.erro());
        if (arq.recusado())
            out.recusar(texto);
        else
            out.falhar(texto);
        return out;
    }
    {
        // The writer is closed at the end of this block, before the file is completed or
        // discarded.
        QPdfWriter pdf(&arq.dispositivo());
        pdf.setResolution(600);
        pdf.setTitle(relatorio.titulo);
        pdf.setCreator(QStringLiteral("Quiral"));
        out.impressao = Imprimir(relatorio, fonte, pdf, progresso);
    }
    if (out.impressao.interrompida) {
        arq.desfazer();
        out.falhar(QStringLiteral("Relatório interrompido pelo operador. Nenhum arquivo foi gravado."));
        return out;
    }
    if (!arq.concluir()) {
        out.falhar(QStringLiteral("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO %1: %2").arg(arquivo, arq.erro()));
        return out;
    }
    out.concluir();
    return out;
}

}  // namespace reports
