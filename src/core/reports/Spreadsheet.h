#pragma once

// .xlsx workbooks of one sheet, written row by row in constant memory (a row
// cannot be gone back to) aside and put in place only when complete
// (base::SaidaSegura).

#include "core/base/SafeOutput.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace reports {

class Planilha {
public:
    // Nothing is written until abrir().
    Planilha(const QString &arquivo, const QString &nomeAba);
    ~Planilha();
    bool abrir();
    // The name is a link (or no regular file): nothing written.
    bool recusado() const { return m_saida.recusado(); }
    // Cells of the current row; columns from 0. A text is always a string
    // cell (leading zeros kept, "=..." never a formula); an empty text writes
    // no value (only the format, when one is given).
    void texto(int coluna, const QString &valor, const QString &formato = {});
    // A date value; an invalid date leaves the cell empty.
    void data(int coluna, const QDate &valor, const QString &formato);
    // The next row.
    void proximaLinha() { ++m_linha; }
    int linhaAtual() const { return m_linha; }
    // Closes the workbook and renames it onto the name; false with erro().
    bool concluir();
    // Only closes and checks it; the caller puts it in place through saida().
    bool fechar();
    base::SaidaSegura &saida() { return m_saida; }
    // Drops what was written.
    void descartar();
    QString erro() const { return m_erro; }

private:
    lxw_format *formato(const QString &numero);
    QString m_arquivo, m_aba, m_erro;
    base::SaidaSegura m_saida;
    lxw_workbook *m_livro = nullptr;
    lxw_worksheet *m_folha = nullptr;
    QHash<QString, lxw_format *> m_formatos;
    int m_linha = 0;
};

}  // namespace reports
