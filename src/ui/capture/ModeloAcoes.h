#pragma once

#include "core/domain/CareRecordEntry.h"

#include <QAbstractTableModel>
#include <QList>

// The actions of the record in the entry window's grid: the stored rows with
// their handles, the procedure's description and the team as the clerk reads
// it (area then sequence before 201508, else the INE). A row marked with an
// error is painted red.
class ModeloAcoes : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Linha {
        domain::LinhaAcao acao;
        QString descricao;  // of the procedure
    };
    using QAbstractTableModel::QAbstractTableModel;

    void definir(const QList<Linha> &linhas, const QString &competencia);
    const QList<Linha> &linhas() const { return m_linhas; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The team column of a stored action for the record's work month.
    static QString TextoEquipe(const domain::AcaoGravada &a, const QString &competencia);

private:
    QList<Linha> m_linhas;
    QString m_competencia;
};
