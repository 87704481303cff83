#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Writes small dBASE III tables for tests: fields "NAME:C:10" or "NAME:N:12:2",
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
