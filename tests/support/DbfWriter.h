#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One field of a written table: dBASE type 'C' (left-aligned, blank-padded)
// or 'N' (right-aligned).
struct CampoGerado {
    QByteArray nome;
    char tipo;
    int tamanho;
    int decimais = 0;
};

// Writes a dBASE III table as a stream: the header, the descriptors, the
// records and the end-of-file mark, to a file or into memory. Version 0x30
// adds the 263-byte block after the descriptors. The record count is patched
// in when the table is closed.
class EscritorDBF {
public:
    EscritorDBF(const QString &caminho, std::vector<CampoGerado> campos, quint8 versao = 0x03);
    // In memory: the table is in bytes() once closed.
    explicit EscritorDBF(std::vector<CampoGerado> campos, quint8 versao = 0x03);
    ~EscritorDBF();
    EscritorDBF(const EscritorDBF &) = delete;
    EscritorDBF &operator=(const EscritorDBF &) = delete;

    // One value per field, Windows-1252 bytes; longer values are cut to the
    // field's width. A deleted record carries '*' in its mark byte.
    void registro(const QList<QByteArray> &valores, bool apagado = false);
    void fechar();
    qint64 registros() const { return m_registros; }
    const QByteArray &bytes() const { return m_memoria; }

private:
    void iniciar(quint8 versao);
    void descarregar();

    std::unique_ptr<QFile> m_file;
    std::vector<CampoGerado> m_campos;
    int m_tamanhoRegistro = 1;
    qint64 m_registros = 0;
    QByteArray m_buffer;
    QByteArray m_memoria;
    bool m_aberto = true;
};

// Small dBASE III tables for tests, written by EscritorDBF: fields "NAME:C:10" or "NAME:N:12:2",
// rows as texts (Windows-1252, padded or cut to the field width; numbers
// right-aligned). A leading "*" in the first value marks the row deleted.
struct DbfEscrita {
    QStringList campos;
    QList<QStringList> linhas;
    quint8 versao = 0x03;
    bool nomesMinusculos = false;
};
QByteArray MontarDbf(const DbfEscrita &d);
void GravarDbf(const QString &caminho, const DbfEscrita &d);

// A complete little national table kit in the folder, with the given S_PA rows
// (see KitPa); the other seven files hold one or two rows of January 2024.
extern const QStringList kCamposPa;
QStringList KitPa(const QString &cmp, const QString &id, const QString &total = QStringLiteral("10,00"),
                  const QString &idade = QStringLiteral("99"));
void EscreverKit(const QString &pasta, const QList<QStringList> &procedimentos, bool semPasrv = false,
                 const QStringList &camposPa = kCamposPa);

// A ZIP archive at `caminho` holding the given entries (name, content).
void CriarZip(const QString &caminho, const QList<QPair<QString, QByteArray>> &entradas);
