/*
 * Serves the rows of an open lookup query to a table view, read lazily. substituir swaps in a
 * query whose first batch the caller already read; the view then calls canFetchMore and fetchMore
 * to pull kLote more rows at a time. This goes on until the query reports it has finished, a batch
 * comes back empty, or a read throws, which is passed on through falhaLeitura.
 */
#include "ui/reference/ModeloConsulta.h"

#include "core/db/Error.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

ModeloConsulta::ModeloConsulta(QObject *parent) : QAbstractTableModel(parent) {}

ModeloConsulta::~ModeloConsulta() = default;

void ModeloConsulta::substituir(std::unique_ptr<reference::ConsultaAberta> consulta,
                                QList<reference::LinhaConsulta> primeiras)
{
    beginResetModel();
    m_consulta = std::move(consulta);
    m_linhas = std::move(primeiras);
    m_titulos = m_consulta ? m_consulta->definicao().colunas : QStringList();
    // At least two titles are kept so the code and description columns always exist, e.g. a null
    // query gives two blank headers.
    while (m_titulos.size() < 2)
        m_titulos << QString();
    m_parado = false;
    endResetModel();
}

int ModeloConsulta::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_linhas.size()); }

int ModeloConsulta::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titulos.size());
}

QVariant ModeloConsulta::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    const reference::LinhaConsulta &l = m_linhas.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0: return l.codigoExibido.isEmpty() ? l.codigo : l.codigoExibido;
        case 1: return l.descricao;
        // Extras are matched by position; a column past the row's extras yields an empty QVariant
        // from value().
        default: return l.extras.value(index.column() - 2);
        }
    }
    // Odd record numbers white, even ones in the light 3-D colour; the
    // selection is painted over this by the view.
    if (role == Qt::BackgroundRole)
        return index.row() % 2 == 0 ? QBrush(Qt::white) : QApplication::palette().brush(QPalette::Midlight);
    return {};
}

QVariant ModeloConsulta::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titulos.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeloConsulta::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_consulta && !m_consulta->terminou() && !m_parado;
}

void ModeloConsulta::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<reference::LinhaConsulta> mais;
    try {
        mais = m_consulta->proximas(kLote);
    } catch (const db::DbError &e) {
        // The view calls this from its painting; the window reports it.
        m_parado = true;
        emit falhaLeitura(e.text());
        return;
    }
    // An empty batch counts as the end, so fetching stops even while terminou() still reports
    // false.
    if (mais.isEmpty()) {
        m_parado = true;
        return;
    }
    // With 100 rows shown and 40 more read, rows 100 to 139 are announced, then appended.
    beginInsertRows({}, int(m_linhas.size()), int(m_linhas.size() + mais.size()) - 1);
    m_linhas.append(mais);
    endInsertRows();
}
