#pragma once

// Text files of values each followed by ";": Windows-1252, CRLF lines, written
// under a temporary name and renamed when complete.

#include "core/base/Outcome.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>

namespace reports {

// A value as a field: right-trimmed of CHAR padding, a ";", CR or LF inside it
// turned into a blank (it would shift every later field).
QString CampoDeTexto(const QString &valor);
// A value without the CHAR padding on its right (a spreadsheet cell keeps its
// ";" and line breaks).
QString SemBrancosADireita(const QString &valor);

class ArquivoDelimitado {
public:
    explicit ArquivoDelimitado(const QString &arquivo);
    // False with the reason in erro() when the file cannot be created.
    bool abrir();
    // A line as given (the header), then CRLF.
    void linhaCrua(const QString &linha);
    // Each value through CampoDeTexto and followed by ";", then CRLF.
    void linha(const QStringList &valores);
    // Fields already made (CampoDeTexto, widths), each followed by ";".
    void linhaDeCampos(const QStringList &campos);
    // Renames the temporary file onto the name; false when it could not.
    bool concluir();
    // Drops the temporary file; an earlier file of the name stays.
    void descartar();
    QString erro() const;

private:
    QSaveFile m_arquivo;
    QByteArray m_buffer;
    bool m_falhou = false;
    void esvaziar(bool tudo);
};

}  // namespace reports
