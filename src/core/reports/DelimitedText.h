#pragma once

// Text files of values each followed by ";": Windows-1252, CRLF lines, written
// aside and put in place only when complete (base::SaidaSegura).

#include "core/base/Outcome.h"
#include "core/base/SafeOutput.h"

#include <QByteArray>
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
    // False with the reason in erro() when the file cannot be created (or its
    // name is a link: recusado()).
    bool abrir();
    bool recusado() const { return m_arquivo.recusado(); }
    // A line as given (the header), then CRLF.
    void linhaCrua(const QString &linha);
    // Each value through CampoDeTexto and followed by ";", then CRLF.
    void linha(const QStringList &valores);
    // Fields already made (CampoDeTexto, widths), each followed by ";".
    void linhaDeCampos(const QStringList &campos);
    // Flushes, checks and renames the file onto the name; false when any
    // write failed or it could not be put in place (an earlier file stays).
    bool concluir();
    // Only flushes, checks and closes it; the caller puts it in place through
    // saida() (several files that go together).
    bool terminar();
    base::SaidaSegura &saida() { return m_arquivo; }
    // Drops the temporary file; an earlier file of the name stays.
    void descartar();
    QString erro() const;

private:
    base::SaidaSegura m_arquivo;
    QByteArray m_buffer;
    void esvaziar(bool tudo);
};

}  // namespace reports
