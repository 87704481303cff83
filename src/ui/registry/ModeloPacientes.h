#pragma once

#include "core/registry/PatientRegistry.h"

#include <QAbstractTableModel>

namespace db {
class Connection;
}

// The patients of one search, read a screen at a time as the grid scrolls to
// them; the total comes from a count. Columns: CNS, CPF, name and birth date
// ("DD/MM/YYYY").
class ModeloPacientes : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kLote = 100;
    enum Coluna { ColCns, ColCpf, ColNome, ColNascimento, QuantidadeColunas };

    explicit ModeloPacientes(db::Connection &c, QObject *parent = nullptr);
    ~ModeloPacientes() override;

    // Puts the first screen of the search and its count in place of the
    // current list. Throws db::DbError, leaving the list as it was.
    void pesquisar(registry::ColunaPesquisa coluna, const QString &texto);
    void limpar();

    qint64 total() const { return m_total; }
    int linhasLidas() const { return int(m_linhas.size()); }
    const registry::Paciente &paciente(int row) const { return m_linhas.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A later screen could not be read; the rows already shown stay.
    void falhaLeitura(const QString &texto);

private:
    db::Connection &m_c;
    registry::ColunaPesquisa m_coluna = registry::ColunaPesquisa::Nome;
    QString m_texto;
    QList<registry::Paciente> m_linhas;
    qint64 m_total = 0;
    bool m_parado = true;  // nothing more to read (end, or a failure)
};
