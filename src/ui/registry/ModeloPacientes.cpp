/*
 * Table model over one patient search, reading rows in blocks of kLote as the view asks for more
 * through canFetchMore and fetchMore. pesquisar replaces the list with the first block and records
 * the column and text that later blocks reuse; limpar empties the list and stops further reads.
 * m_parado, set when a block comes back short or a read fails, is what ends the fetching.
 */
#include "ui/registry/ModeloPacientes.h"

#include "core/db/Error.h"
#include "core/domain/ValueRules.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>

ModeloPacientes::ModeloPacientes(db::Connection &c, QObject *parent) : QAbstractTableModel(parent), m_c(c) {}

ModeloPacientes::~ModeloPacientes() = default;

void ModeloPacientes::pesquisar(registry::ColunaPesquisa coluna, const QString &texto)
{
    // Both reads happen before beginResetModel, so if either throws, the view and the list are
    // left untouched.
    QList<registry::Paciente> primeiras = registry::LerPacientes(m_c, coluna, texto, 0, kLote);
    const qint64 total = registry::ContarPacientes(m_c, coluna, texto);
    beginResetModel();
    m_coluna = coluna;
    m_texto = texto;
    // A short first block means the search is exhausted: 37 matches give 37 rows and no call to
    // fetchMore.
    m_parado = primeiras.size() < kLote;
    m_linhas = std::move(primeiras);
    m_total = total;
    endResetModel();
}

void ModeloPacientes::limpar()
{
    beginResetModel();
    m_linhas.clear();
    m_total = 0;
    m_parado = true;
    endResetModel();
}

int ModeloPacientes::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_linhas.size()); }

int ModeloPacientes::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : QuantidadeColunas; }

QVariant ModeloPacientes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    if (role == Qt::BackgroundRole) {
        // Odd record numbers white, even ones in the light 3-D colour; the
        // selection is painted over this by the view.
        return index.row() % 2 == 0 ? QBrush(Qt::white) : QApplication::palette().brush(QPalette::Midlight);
    }
    if (role != Qt::DisplayRole)
        return {};
    const registry::Paciente &p = m_linhas.at(index.row());
    switch (index.column()) {
    case ColCns: return p.cns;
    case ColCpf: return p.cpf;
    case ColNome: return p.nome;
    case ColNascimento: return p.dtNasc.trimmed().isEmpty() ? QString() : domain::DataParaDiaMesAno(p.dtNasc.trimmed());
    default: return {};
    }
}

QVariant ModeloPacientes::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QStringList kTitulos{QStringLiteral("CNS"), QStringLiteral("CPF"), QStringLiteral("NOME"),
                                      QStringLiteral("DT. NASC")};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return kTitulos.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeloPacientes::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !m_parado; }

void ModeloPacientes::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<registry::Paciente> mais;
    try {
        mais = registry::LerPacientes(m_c, m_coluna, m_texto, m_linhas.size(), kLote);
    } catch (const db::DbError &e) {
        // The view calls this from its painting; the window reports it.
        m_parado = true;
        emit falhaLeitura(e.text());
        return;
    }
    // With 200 matches, the third read returns nothing, so m_parado is set and no rows are
    // inserted. With 250 matches, it returns 50, which also stops the fetching.
    m_parado = mais.size() < kLote;
    if (mais.isEmpty())
        return;
    beginInsertRows({}, int(m_linhas.size()), int(m_linhas.size() + mais.size()) - 1);
    m_linhas.append(mais);
    endInsertRows();
}
