#pragma once

#include "core/db/Value.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

namespace db {
class Connection;
class Statement;
}  // namespace db

// Care records for fixtures and generated data, written column by column so
// a test states only what it is about. A column left out is NULL, as is a
// value given as db::Value().
using Colunas = QMap<QString, db::Value>;

struct NovoAtendimento {
    Colunas cabecalho;     // S_QOX_AD columns
    QList<Colunas> acoes;  // S_QOX_AD_ACOES columns; the header's key columns are added

    NovoAtendimento &com(const QString &coluna, const db::Value &valor)
    {
        cabecalho.insert(coluna, valor);
        return *this;
    }
    NovoAtendimento &acao(const Colunas &colunas)
    {
        acoes.append(colunas);
        return *this;
    }
};

// Just the key: number, competência, establishment, patient (CNS, or CPF
// with the zero CNS), start, processing month and instrument.
NovoAtendimento AtendimentoChave(const QString &numero, const QString &competencia, const QString &estabelecimento,
                                 const QString &cns, const QString &inicio,
                                 const QString &instrumento = QStringLiteral("AD"));

// Writes care records with statements prepared once per column set, in the
// caller's transaction.
class GravadorAtendimentos {
public:
    explicit GravadorAtendimentos(db::Connection &c);
    ~GravadorAtendimentos();
    void gravar(const NovoAtendimento &a);

private:
    void inserir(const QString &tabela, const Colunas &colunas);

    db::Connection &m_c;
    QHash<QString, std::shared_ptr<db::Statement>> m_instrucoes;
};

// One record, committed.
void GravarAtendimento(db::Connection &c, const NovoAtendimento &a);

// Makes every `evento` ("INSERT", "UPDATE" or "DELETE") on `tabela` fail with a
// database error, through an exception and a trigger the test creates; both
// committed.
void FalharEm(db::Connection &c, const char *tabela, const char *evento);
