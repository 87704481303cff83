#pragma once

// The printed reports: a report is a set of bands (page header, group header,
// detail, sub-detail, page footer, summary) placed in millimetres, fed by a
// row source that is read forward once. Pages are laid out and painted one at
// a time on any paged device (a PDF file, the preview, a printer), so a report
// of a million rows needs no more memory than one of a thousand.

#include "core/base/Outcome.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>

class QPagedPaintDevice;

namespace base {
class Progress;
}

namespace reports {

// The one family of every report, so pages break alike on every machine.
inline constexpr const char *kFamiliaFonte = "DejaVu Sans";
// Texts laid out by columns (the delivery protocol) print in fixed pitch.
inline constexpr const char *kFamiliaFonteFixa = "DejaVu Sans Mono";

// The fixed labels every report carries at the top of its pages.
inline constexpr const char *kSistemaSaude = "JYV - Sistema Público de Saúde";
inline constexpr const char *kMinisterio = "Ministério da Saúde";
inline constexpr const char *kNomePrograma = "Atenção Domiciliar - Quiral-AD";

// Fonts by role.
enum class Papel { Titulo, Subtitulo, Rotulo, Texto, TextoNegrito, Pequeno, Fixo };
inline constexpr int kPapeis = int(Papel::Fixo) + 1;
QFont Fonte(Papel papel);

// One row of a source. `nivel` 0 is printed by the detail band, 1 by the
// sub-detail band (the rows that belong to the detail before them).
struct Linha {
    QStringList valores;
    int nivel = 0;
    const QString &operator[](int i) const { return valores.at(i); }
};

// Rows read forward once.
class FonteDeLinhas {
public:
    virtual ~FonteDeLinhas() = default;
    // The next row; false at the end.
    virtual bool proxima(Linha &linha) = 0;
    // How many rows there will be, for the progress; -1 when unknown.
    virtual qint64 total() { return -1; }
};

// What a band's texts are computed from.
struct Contexto {
    const Linha *linha = nullptr;  // the current row (the last one in the summary)
    int pagina = 0;                // from 1
    qint64 linhas = 0;             // rows printed so far
};

using TextoDe = std::function<QString(const Contexto &)>;

// One thing drawn in a band; the rectangle is in millimetres from the band's
// top-left corner.
struct Elemento {
    enum class Tipo { Texto, Regua, Retangulo };
    Tipo tipo = Tipo::Texto;
    QRectF mm;
    Papel papel = Papel::Texto;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    // Wrapped within its width, growing downwards; the band grows to hold it.
    bool quebrar = false;
    TextoDe texto;
    QColor cor = Qt::black;  // text and rules; the fill of a rectangle
    double espessuraMm = 0.25;
};

// Builders of the usual elements.
Elemento Rotulo(double x, double y, double largura, double altura, const QString &texto, Papel papel = Papel::Rotulo,
                Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter);
Elemento Campo(double x, double y, double largura, double altura, TextoDe texto, Papel papel = Papel::Texto,
               Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter);
// A column of row values: the row's value at `coluna`.
Elemento Coluna(double x, double y, double largura, double altura, int coluna, Papel papel = Papel::Texto,
                Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter);
Elemento TextoQuebrado(double x, double y, double largura, double alturaLinha, TextoDe texto,
                       Papel papel = Papel::Texto);
// A horizontal rule from x1 to x2 at y.
Elemento Regua(double x1, double y, double x2, double espessura = 0.25);
Elemento Retangulo(double x, double y, double largura, double altura, const QColor &preenchimento);

struct Banda {
    double alturaMm = 0;  // at least; wrapped texts can make it taller
    QList<Elemento> elementos;
    // Backgrounds alternating from one printed band to the next; empty: none.
    QList<QColor> fundos;
    bool vazia() const { return alturaMm <= 0 && elementos.isEmpty(); }
};

struct Relatorio {
    QString titulo;  // the document's title
    QPageSize::PageSizeId papel = QPageSize::A4;
    QPageLayout::Orientation orientacao = QPageLayout::Portrait;
    QMarginsF margensMm{10, 10, 10, 10};

    Banda cabecalhoPagina;
    // A group starts whenever the key of a detail row changes; its header is
    // printed before the row (and kept on the same page as it).
    std::function<QString(const Linha &)> chaveGrupo;
    Banda cabecalhoGrupo;
    Banda detalhe;
    Banda subDetalhe;
    Banda rodapePagina;
    Banda resumo;
};

struct Impressao {
    qint64 paginas = 0;
    qint64 linhas = 0;
    bool interrompida = false;  // stopped through the progress; what was painted is incomplete
};

// Lays the report out and paints it, page after page, on the device (whose
// page size, orientation and margins it sets). Reports pages and rows through
// `progresso`, which can stop it. Database errors of the source are thrown.
// `desistir` runs before the painting ends when it was stopped or failed
// (a printer's job is then aborted instead of sent half done).
Impressao Imprimir(const Relatorio &relatorio, FonteDeLinhas &fonte, QPagedPaintDevice &dispositivo,
                   base::Progress *progresso = nullptr, const std::function<void()> &desistir = {});

// The report as a PDF file: written under a temporary name beside `arquivo`
// and renamed when complete, so a stop or a failure leaves no file (and an
// earlier file of that name untouched).
struct ResultadoPdf : base::Resultado {
    Impressao impressao;
};
ResultadoPdf GravarPdf(const Relatorio &relatorio, FonteDeLinhas &fonte, const QString &arquivo,
                       base::Progress *progresso = nullptr);

}  // namespace reports
