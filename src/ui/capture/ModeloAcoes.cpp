/*
 * Serves the record's stored actions to the entry grid as an eight-column read-only table. definir
 * replaces the rows and the work month in one model reset. data maps each column to one field of
 * the row's stored action, cutting the description to 30 characters and the team text to 40, and
 * turning the stored date into day-month-year. The background role paints a row red when its
 * FL_ERRO is S.
 */
#include "ui/capture/ModeloAcoes.h"

#include "core/domain/ValueRules.h"

#include <QBrush>
#include <QColor>

namespace {

const QStringList kTitulos = {QStringLiteral("Ação"),          QStringLiteral("Descrição"),
                              QStringLiteral("Qtde"),          QStringLiteral("Equipe"),
                              QStringLiteral("Dt.Realização"), QStringLiteral("CNS Profissional"),
                              QStringLiteral("CBO"),           QStringLiteral("CID")};

}  // namespace

void ModeloAcoes::definir(const QList<Linha> &linhas, const QString &competencia)
{
    beginResetModel();
    m_linhas = linhas;
    m_competencia = competencia;
    endResetModel();
}

int ModeloAcoes::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_linhas.size()); }

int ModeloAcoes::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(kTitulos.size()); }

QString ModeloAcoes::TextoEquipe(const domain::AcaoGravada &a, const QString &competencia)
{
    // The work months are compared as text, which orders six-digit year-month values correctly.
    // For 201507 a CO_EQUIPE of 12345678ABCD shows as ABCD12345678; from 201508 on, the INE is
    // shown.
    if (competencia < QLatin1String("201508"))
        return a.CO_EQUIPE.mid(8, 4) + a.CO_EQUIPE.left(8);
    return a.CO_INE;
}

QVariant ModeloAcoes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    const Linha &l = m_linhas.at(index.row());
    const domain::AcaoGravada &a = l.acao.acao;
    if (role == Qt::BackgroundRole)
        return a.FL_ERRO.trimmed() == QLatin1String("S") ? QVariant(QBrush(QColor(Qt::red))) : QVariant();
    // Accessibility text gets the same values as the display; every other role gets nothing.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case 0: return a.CO_ACAO;
    case 1: return l.descricao.left(30);
    case 2: return a.NO_QUANTIDADE;
    case 3: return TextoEquipe(a, m_competencia).left(40);
    case 4: {
        const QString d = a.DT_REALIZACAO.trimmed();
        return d.isEmpty() ? QString() : domain::DataParaDiaMesAno(d);
    }
    case 5: return a.CO_CNS_MEDICO;
    case 6: return a.CO_CBO;
    case 7: return a.CO_CID_PRINCIPAL;
    default: return {};
    }
}

QVariant ModeloAcoes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kTitulos.size())
        return kTitulos.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
