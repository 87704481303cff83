#pragma once

// Output files read back with the tools their readers have: pdftotext for
// PDF files, python3-openpyxl for workbooks (the Debian interpreter, where the
// module is installed).

#include <QMap>
#include <QString>
#include <QStringList>

// The text of a PDF file, pages separated by form feeds; empty when
// pdftotext is missing or fails.
QString TextoDoPdf(const QString &arquivo);
// Every run of white space as one blank, so a wrapped field reads whole.
QString SemQuebras(QString texto);

struct CelulaLida {
    QString tipo;     // "texto", "numero", "data", "formula", "vazia" or "outro"
    QString valor;    // a date as YYYY-MM-DD
    QString formato;  // the number format, "General" when none was set
};

struct PlanilhaLida {
    bool semLeitor = false;  // python3-openpyxl is not installed: skip
    QString erro;            // why the file could not be read
    QStringList abas;
    int linhas = 0, colunas = 0;        // of the first sheet
    QMap<QString, CelulaLida> celulas;  // of the first sheet, by reference ("AF2")

    // A cell that was never written reads as empty.
    CelulaLida operator[](const QString &referencia) const
    {
        return celulas.value(referencia, CelulaLida{QStringLiteral("vazia"), {}, QStringLiteral("General")});
    }
    // The values of a row (from 1), columns A up to the sheet's last.
    QStringList linha(int numero) const;
};

PlanilhaLida LerPlanilha(const QString &arquivo);

// "A", "Z", "AA", ... of a column numbered from 1.
QString LetraDaColuna(int coluna);
