#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <vector>

namespace bench {

// One field of a generated table: dBASE type 'C' (left-aligned, blank-padded)
// or 'N' (right-aligned).
struct CampoGerado {
    const char *nome;
    char tipo;
    int tamanho;
    int decimais = 0;
};

// Writes a dBASE III table: the header, the descriptors, the records and the
// end-of-file mark. Version 0x30 adds the 263-byte block after the
// descriptors. The record count is patched in when the file is closed.
class EscritorDBF {
public:
    EscritorDBF(const QString &caminho, std::vector<CampoGerado> campos, quint8 versao = 0x03);
    ~EscritorDBF();
    EscritorDBF(const EscritorDBF &) = delete;
    EscritorDBF &operator=(const EscritorDBF &) = delete;

    // One value per field, Windows-1252 bytes; longer values are cut to the
    // field's width. A deleted record carries '*' in its mark byte.
    void registro(const QList<QByteArray> &valores, bool apagado = false);
    void fechar();
    qint64 registros() const { return m_registros; }

private:
    void descarregar();

    QFile m_file;
    std::vector<CampoGerado> m_campos;
    int m_tamanhoRegistro = 1;
    qint64 m_registros = 0;
    QByteArray m_buffer;
};

struct KitGerado {
    QString pasta;
    QString competencia;  // processing month M the kit fits (M-3..M)
    QString versao;       // description of the table-55 row
    qint64 registros = 0; // all records of the eight files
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
