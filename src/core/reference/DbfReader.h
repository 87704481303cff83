#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QVector>
#include <stdexcept>

namespace reference {

// A DBF file that cannot be read as one: the message names the file and says why.
class DbfError : public std::runtime_error {
public:
    explicit DbfError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

struct CampoDBF {
    QString nome;  // as stored (up to 10 characters)
    char tipo = 'C';
    int tamanho = 0;
    int decimais = 0;
    int deslocamento = 0;  // within the record; the deletion mark is byte 0
};

// Reads a dBASE III table (versions 0x03 and 0x30) read-only. Every size in
// the header is checked against the file before a record is handed out; a
// file that does not hold what its header promises is refused at open.
// Records are read through a fixed block buffer, so memory does not grow
// with the file.
class ArquivoDBF {
public:
    ArquivoDBF() = default;
    ~ArquivoDBF() { FecharDBF(); }
    ArquivoDBF(const ArquivoDBF &) = delete;
    ArquivoDBF &operator=(const ArquivoDBF &) = delete;

    void AbrirDBF(const QString &caminho);
    bool aberto() const { return m_file.isOpen(); }
    const QString &nome() const { return m_nome; }
    int registros() const { return m_registros; }
    const QVector<CampoDBF> &campos() const { return m_campos; }

    // Makes record `numero` (1..registros()) the current one.
    void LerRegistroDBF(int numero);
    // 1-based index of the field, names compared case-insensitively; 0 when absent.
    int IndiceCampoDBF(const QString &nome) const;
    // The stored bytes of a field of the current record (Windows-1252, untrimmed);
    // empty for index 0. Valid until the next read.
    QByteArrayView campo(int indice) const;
    // The same as text.
    QString ValorCampoDBF(int indice) const;
    // True when the current record carries the deletion mark.
    bool apagado() const;
    void FecharDBF();

private:
    [[noreturn]] void falha(const QString &texto) const;

    QString m_nome;
    QFile m_file;
    int m_registros = 0;
    int m_tamanhoCabecalho = 0;
    int m_tamanhoRegistro = 0;
    QVector<CampoDBF> m_campos;
    QByteArray m_bloco;
    int m_registrosPorBloco = 0;
    qint64 m_blocoAtual = -1;
    const char *m_atual = nullptr;
};

}  // namespace reference
