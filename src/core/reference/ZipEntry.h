#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

struct zip;
struct zip_file;

namespace reference {

class ZipError : public std::runtime_error {
public:
    explicit ZipError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// One entry of a ZIP archive read as a stream of lines, straight from the
// archive: nothing is written to disk. The entry is found by its name at the
// archive's top level, whatever its letter case; its uncompressed size is
// capped, both as declared and as actually read.
class LeitorEntradaZip {
public:
    static constexpr qint64 kLimitePadrao = qint64(2) * 1024 * 1024 * 1024;
    // No line of the national files comes near this; a longer one is a damaged or hostile file.
    static constexpr qsizetype kLinhaMaxima = 64 * 1024;

    LeitorEntradaZip() = default;
    ~LeitorEntradaZip();
    LeitorEntradaZip(const LeitorEntradaZip &) = delete;
    LeitorEntradaZip &operator=(const LeitorEntradaZip &) = delete;

    // Throws ZipError (archive missing or not a ZIP, entry absent, too large).
    void abrir(const QString &arquivo, const QString &entrada, qint64 limite = kLimitePadrao);
    // The next line without its line end (LF, CRLF or a lone CR); false at
    // the end. Throws ZipError on a damaged entry, one that yields more bytes
    // than it declares or grows past the limit, and a line longer than
    // kLinhaMaxima (naming its number).
    bool proximaLinha(QByteArray &linha);
    qint64 tamanho() const { return m_tamanho; }  // uncompressed, as declared
    qint64 lidos() const { return m_lidos; }      // uncompressed bytes consumed
    void fechar();

private:
    bool encher();
    bool entregar(QByteArray &linha, qsizetype fim, qsizetype proximo);
    [[noreturn]] void recusarLinhaLonga();

    zip *m_zip = nullptr;
    zip_file *m_arquivo = nullptr;
    QString m_nome;
    qint64 m_tamanho = 0;
    qint64 m_limite = 0;
    qint64 m_lidos = 0;
    qint64 m_descomprimidos = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_busca = 0;  // where the search for the next line end goes on
    qint64 m_linhas = 0;
    bool m_fim = false;
};

}  // namespace reference
