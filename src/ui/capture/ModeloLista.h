#pragma once

#include "core/domain/CareRecordList.h"

#include <QAbstractTableModel>
#include <memory>

// The records of the care-record list, read in batches as the grid scrolls to
// them. Columns by position: competência, establishment, CNS, CPF, start,
// end, name, mother, street, number, then (hidden) number and flag. A record
// with errors or without any action is painted red, a clean one white; the
// row carries its action count, so painting reads nothing.
class ModeloLista : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kLote = 100;
    enum { ColNumero = domain::QuantidadeColunasLista, ColErro, QuantidadeColunas };

    using QAbstractTableModel::QAbstractTableModel;
    ~ModeloLista() override;

    // Puts a new list in place of the current one, with its first batch
    // (read by the caller, so that a failing query leaves the list as it was).
    void substituir(std::unique_ptr<domain::CursorLista> cursor, QList<domain::LinhaLista> primeiras);
    void limpar();
    const domain::LinhaLista &linha(int row) const { return m_linhas.at(row); }
    int linhasLidas() const { return int(m_linhas.size()); }
    int lotesLidos() const { return m_lotes; }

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
    std::unique_ptr<domain::CursorLista> m_cursor;
    QList<domain::LinhaLista> m_linhas;
    int m_lotes = 0;
    bool m_parado = true;
};
