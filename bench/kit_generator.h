#pragma once

#include "support/DbfWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

namespace bench {

struct KitGerado {
    QString pasta;
    QString competencia;   // processing month M the kit fits (M-3..M)
    QString versao;        // description of the table-55 row
    qint64 registros = 0;  // all records of the eight files
    qint64 bytes = 0;
    QList<QPair<QString, qint64>> arquivos;  // file name, records
};

// Writes the eight files of a kit for month M into the folder. escala 1.0 is
// the size of a real monthly kit (S_PA 5,000 procedures in each of the four
// months, S_PACBO 150,000, S_PACID 120,000, S_PAPA 30,000, S_PASRV 20,000,
// S_CID 14,000, CADMUN 5,600, S_CDN 3,000); smaller scales shrink every
// table alike. Content is pseudo-random but the same for the same arguments;
// keys are unique, descriptions carry accented text.
KitGerado GerarKit(const QString &pasta, const QString &competencia, double escala = 1.0);

}  // namespace bench
