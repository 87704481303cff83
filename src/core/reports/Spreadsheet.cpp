#include "core/reports/Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace reports {

Planilha::Planilha(const QString &arquivo, const QString &nomeAba) : m_arquivo(arquivo), m_aba(nomeAba) {}

Planilha::~Planilha() { descartar(); }

bool Planilha::abrir()
{
    // A free name beside the file, so the rename stays on one file system.
    const QFileInfo info(m_arquivo);
    {
        QTemporaryFile reserva(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
        reserva.setAutoRemove(false);
        if (!reserva.open()) {
            m_erro = reserva.errorString();
            return false;
        }
        m_temporario = reserva.fileName();
    }
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    opcoes.use_zip64 = LXW_TRUE;
    const QByteArray nome = QFile::encodeName(m_temporario);
    m_livro = workbook_new_opt(nome.constData(), &opcoes);
    if (!m_livro) {
        m_erro = QStringLiteral("não foi possível criar a planilha");
        QFile::remove(m_temporario);
        return false;
    }
    m_folha = workbook_add_worksheet(m_livro, m_aba.toUtf8().constData());
    return m_folha != nullptr;
}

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

bool Planilha::concluir()
{
    if (!m_livro)
        return false;
    const lxw_error e = workbook_close(m_livro);
    m_livro = nullptr;
    m_folha = nullptr;
    if (e != LXW_NO_ERROR) {
        m_erro = QString::fromUtf8(lxw_strerror(e));
        QFile::remove(m_temporario);
        m_temporario.clear();
        return false;
    }
    // The reserved name was private; the file is as readable as any other.
    QFile::setPermissions(m_temporario, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                            | QFile::ReadGroup | QFile::ReadOther);
    // Put in place only now, in one step: an earlier file of the name is
    // replaced whole or not at all.
    if (std::rename(QFile::encodeName(m_temporario).constData(), QFile::encodeName(m_arquivo).constData()) != 0) {
        m_erro = QStringLiteral("não foi possível gravar %1").arg(m_arquivo);
        QFile::remove(m_temporario);
        m_temporario.clear();
        return false;
    }
    m_temporario.clear();
    return true;
}

void Planilha::descartar()
{
    if (m_livro) {
        // Closing is the only way to free the workbook; its output is dropped.
        workbook_close(m_livro);
        m_livro = nullptr;
        m_folha = nullptr;
    }
    if (!m_temporario.isEmpty()) {
        QFile::remove(m_temporario);
        m_temporario.clear();
    }
}

}  // namespace reports
