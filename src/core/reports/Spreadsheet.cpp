/*
 * Writes a one-sheet .xlsx through libxlsxwriter into the aside name that m_saida reserves, and
 * puts it in place only after a checked close. abrir must run first: it reserves the name and
 * creates the workbook in constant-memory mode, so cells go only to the current row m_linha and
 * rows only forward. texto and data share number formats cached by their format text. concluir is
 * fechar followed by m_saida.concluir; descartar, also run by the destructor, frees an open
 * workbook and undoes the output.
 */
#include "core/reports/Spreadsheet.h"

#include <QFile>

#include <xlsxwriter.h>

namespace reports {

Planilha::Planilha(const QString &arquivo, const QString &nomeAba)
    : m_arquivo(arquivo), m_aba(nomeAba), m_saida(arquivo)
{
}

Planilha::~Planilha() { descartar(); }

bool Planilha::abrir()
{
    // The library writes the file by its name: the aside name is reserved
    // for it, and checked and put in place by us at the end.
    if (!m_saida.reservar()) {
        m_erro = m_saida.erro();
        return false;
    }
    // Constant memory makes the library flush each row once a later one starts; zip64 lets the
    // archive pass the 4 GB zip limit.
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    opcoes.use_zip64 = LXW_TRUE;
    // The library takes a char path, so the name goes in the file system's local encoding.
    const QByteArray nome = QFile::encodeName(m_saida.nomeParcial());
    m_livro = workbook_new_opt(nome.constData(), &opcoes);
    if (!m_livro) {
        m_erro = QStringLiteral("não foi possível criar a planilha");
        m_saida.desfazer();
        return false;
    }
    // abrir returns true only when both the workbook and its sheet exist.
    m_folha = workbook_add_worksheet(m_livro, m_aba.toUtf8().constData());
    return m_folha != nullptr;
}

// Empty text means the default format (null); any other text gets one lxw_format, made on first
// use and reused, so "0.00" in a thousand cells adds a single style to the workbook.
lxw_format *Planilha::formato(const QString &numero)
{
    if (numero.isEmpty())
        return nullptr;
    auto it = m_formatos.constFind(numero);
    if (it != m_formatos.constEnd())
        return it.value();
    lxw_format *f = workbook_add_format(m_livro);
    format_set_num_format(f, numero.toUtf8().constData());
    m_formatos.insert(numero, f);
    return f;
}

void Planilha::texto(int coluna, const QString &valor, const QString &formato)
{
    lxw_format *f = this->formato(formato);
    // With a format an empty text still writes a blank cell, so the cell keeps its formatting.
    if (valor.isEmpty()) {
        if (f)
            worksheet_write_blank(m_folha, lxw_row_t(m_linha), lxw_col_t(coluna), f);
        return;
    }
    worksheet_write_string(m_folha, lxw_row_t(m_linha), lxw_col_t(coluna), valor.toUtf8().constData(), f);
}

void Planilha::data(int coluna, const QDate &valor, const QString &formato)
{
    lxw_format *f = this->formato(formato);
    // Excel's date serials start in 1900, so earlier years are left blank like invalid dates.
    if (!valor.isValid() || valor.year() < 1900) {
        if (f)
            worksheet_write_blank(m_folha, lxw_row_t(m_linha), lxw_col_t(coluna), f);
        return;
    }
    lxw_datetime d{};
    d.year = valor.year();
    d.month = valor.month();
    d.day = valor.day();
    worksheet_write_datetime(m_folha, lxw_row_t(m_linha), lxw_col_t(coluna), &d, f);
}

bool Planilha::fechar()
{
    if (!m_livro)
        return false;
    // The pointers are cleared whatever the result, so descartar never closes the same workbook
    // twice.
    const lxw_error e = workbook_close(m_livro);
    m_livro = nullptr;
    m_folha = nullptr;
    if (e != LXW_NO_ERROR) {
        m_erro = QString::fromUtf8(lxw_strerror(e));
        m_saida.desfazer();
        return false;
    }
    if (!m_saida.terminar()) {
        m_erro = m_saida.erro();
        return false;
    }
    // An empty file is no workbook: the library's last write failed unseen.
    if (m_saida.tamanho() == 0) {
        m_erro = QStringLiteral("a planilha ficou vazia");
        m_saida.desfazer();
        return false;
    }
    return true;
}

// The file is put in place only after fechar has closed it and checked its size.
bool Planilha::concluir()
{
    if (!fechar())
        return false;
    if (!m_saida.concluir()) {
        m_erro = m_saida.erro();
        return false;
    }
    return true;
}

// Runs from the destructor too, so a Planilha dropped without concluir leaves its output undone.
void Planilha::descartar()
{
    if (m_livro) {
        // Closing is the only way to free the workbook; its output is dropped.
        workbook_close(m_livro);
        m_livro = nullptr;
        m_folha = nullptr;
    }
    m_saida.desfazer();
}

}  // namespace reports
