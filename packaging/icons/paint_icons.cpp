// Paints the program's icon, the drawing of quiral.svg, at the sizes the
// hicolor theme wants: FOLDER/<n>x<n>/apps/quiral.png for each SIZE.
//   quiral_icons FOLDER SIZE...
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <cstdio>

namespace {

// quiral.svg on its 256-unit canvas: keep the two in step.
void paint(QPainter &p)
{
    // Every shape is filled with no outline, so edges come only from the brushes and antialiasing.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x17, 0x69, 0x5f));
    // The background square is inset 8 units on each side of the 256-unit canvas, with a corner
    // radius of 44.
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // The page's top-right corner is cut from (158,40) to (200,82) to leave room for the fold
    // drawn next.
    const QPointF page[] = {{64, 40}, {158, 40}, {200, 82}, {200, 216}, {64, 216}};
    p.setBrush(QColor(0xff, 0xff, 0xff));
    p.drawPolygon(page, 5);

    // The fold triangle shares the two points of the cut, so it fills exactly the missing corner.
    const QPointF fold[] = {{158, 40}, {158, 82}, {200, 82}};
    p.setBrush(QColor(0xb9, 0xd9, 0xd4));
    p.drawPolygon(fold, 3);

    p.setBrush(QColor(0xd6, 0x45, 0x45));
    // Both bars are 28 units thick and 88 long, and both are centred on (132,142), so together
    // they make a symmetric cross.
    p.drawRect(QRectF(118, 98, 28, 88));
    p.drawRect(QRectF(88, 128, 88, 28));
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "uso: quiral_icons PASTA TAMANHO...\n");
        return 2;
    }
    for (const QString &arg : args.mid(1)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        // A value such as "0", "2000" or "x" stops the run with exit 2; PNGs already written for
        // earlier sizes stay on disk.
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "tamanho inválido: %s\n", qPrintable(arg));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // This maps the canvas onto the pixels. For size 48 the factor is 0.1875, so the
            // background 8..248 lands on 1.5..46.5.
            p.scale(size / 256.0, size / 256.0);
            paint(p);
        }
        const QString folder = args[0] + QStringLiteral("/%1x%1/apps").arg(size);
        // mkpath also succeeds when the folder already exists; a failure to create it or to save
        // the file gives exit 3.
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/quiral.png"), "PNG")) {
            std::fprintf(stderr, "não foi possível gravar em %s\n", qPrintable(folder));
            return 3;
        }
    }
    return 0;
}
