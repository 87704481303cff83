#pragma once

#include "core/reference/Lookups.h"

#include <QAbstractTableModel>
#include <memory>

// The rows of one lookup query, read in batches as the grid scrolls to them.
// Columns: the code as shown, the description, then the mode's extra columns;
// titles come from the query's definition.
class ModeloConsulta : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kLote = 100;

    explicit ModeloConsulta(QObject *parent = nullptr);
    ~ModeloConsulta() override;

    // Puts a new query in place of the current one, with the rows already
    // read from it (the caller reads the first batch, so that a failing
    // query leaves the list as it was).
    void substituir(std::unique_ptr<reference::ConsultaAberta> consulta, QList<reference::LinhaConsulta> primeiras);

    const reference::ConsultaAberta *consulta() const { return m_consulta.get(); }
    const reference::LinhaConsulta &linha(int row) const { return m_linhas.at(row); }
    int linhasLidas() const { return int(m_linhas.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    // A later batch could not be read; the rows already shown stay.
    void falhaLeitura(const QString &texto);

private:
    std::unique_ptr<reference::ConsultaAberta> m_consulta;
    QList<reference::LinhaConsulta> m_linhas;
    QStringList m_titulos;
    bool m_parado = false;  // nothing more to read (end, or a failure)
};
