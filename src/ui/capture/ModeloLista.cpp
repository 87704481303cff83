/*
 * Feeds the record list from a database cursor, one batch at a time. substituir installs a cursor
 * and the rows already read from it, counted as the first batch. Qt views then call canFetchMore
 * and fetchMore as they need more rows, and each call reads kLote rows and appends them. m_parado
 * stops further reading once the cursor reports its end, after a read error, or after limpar,
 * which drops the cursor and the rows together.
 */
#include "ui/capture/ModeloLista.h"

#include "core/db/Error.h"
#include "core/domain/ValueRules.h"

#include <QBrush>

namespace {

const QStringList kTitulos = {
    QStringLiteral("Competência"),      QStringLiteral("QUEX"),           QStringLiteral("CNS Paciente"),
    QStringLiteral("CPF Paciente"),     QStringLiteral("Dt. Início"),     QStringLiteral("Dt.Fim"),
    QStringLiteral("Nome do Paciente"), QStringLiteral("Nome da Mãe"),    QStringLiteral("Endereço"),
    QStringLiteral("Número"),           QStringLiteral("NU_ATENDIMENTO"), QStringLiteral("FL_ERRO")};

}  // namespace

ModeloLista::~ModeloLista() = default;

void ModeloLista::substituir(std::unique_ptr<domain::CursorLista> cursor, QList<domain::LinhaLista> primeiras)
{
    beginResetModel();
    m_cursor = std::move(cursor);
    m_linhas = std::move(primeiras);
    m_lotes = 1;
    // A missing cursor, or one already at its end, means the first rows are all there is.
    m_parado = !m_cursor || m_cursor->fim();
    endResetModel();
}

void ModeloLista::limpar()
{
    beginResetModel();
    m_cursor.reset();
    m_linhas.clear();
    m_lotes = 0;
    m_parado = true;
    endResetModel();
}

int ModeloLista::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_linhas.size()); }

int ModeloLista::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : QuantidadeColunas; }

QVariant ModeloLista::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_linhas.size())
        return {};
    const domain::LinhaLista &l = m_linhas.at(index.row());
    if (role == Qt::BackgroundRole) {
        const QString erro = l.FL_ERRO.trimmed();
        // A row flagged S or with zero actions is red, and a blank or N flag is white. Any other
        // flag keeps the view's default.
        if (erro == QLatin1String("S") || l.acoes == 0)
            return QBrush(Qt::red);
        if (erro.isEmpty() || erro == QLatin1String("N"))
            return QBrush(Qt::white);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case domain::ColCompetencia: return domain::FormatarCompetencia(l.DT_COMPETENCIA);
    case domain::ColEstabelecimento: return l.CO_QUEX_EXECUTANTE;
    case domain::ColCns: return l.CO_CNS_PACIENTE;
    case domain::ColCpf: return l.CO_CPF_PACIENTE;
    case domain::ColInicio: return domain::DataParaDiaMesAno(l.DT_INICIO);
    case domain::ColFim: return l.DT_FIM.isEmpty() ? QString() : domain::DataParaDiaMesAno(l.DT_FIM);
    case domain::ColNome: return l.NM_PACIENTE;
    case domain::ColMae: return l.NM_MAE;
    case domain::ColLogradouro: return l.DS_LOGRADOURO;
    case domain::ColNumero: return l.NO_LOGRADOURO;
    // The last two columns use the model's own constants, for the attendance number and the raw
    // error flag.
    case ColNumero: return l.NU_ATENDIMENTO;
    case ColErro: return l.FL_ERRO;
    default: return {};
    }
}

QVariant ModeloLista::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return kTitulos.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModeloLista::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && !m_parado; }

void ModeloLista::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    QList<domain::LinhaLista> mais;
    try {
        // m_parado is false here, so the cursor is present.
        mais = m_cursor->ler(kLote);
    } catch (const db::DbError &e) {
        // The view calls this from its painting; the window reports it.
        m_parado = true;
        emit falhaLeitura(e.text());
        return;
    }
    ++m_lotes;
    // The end is taken from the cursor even for an empty batch. An empty batch returns before
    // beginInsertRows, whose range would otherwise end before it starts.
    m_parado = m_cursor->fim();
    if (mais.isEmpty())
        return;
    // Rows are appended at the end: with 50 rows held and 20 read, rows 50 to 69 are inserted.
    beginInsertRows({}, int(m_linhas.size()), int(m_linhas.size() + mais.size()) - 1);
    m_linhas.append(mais);
    endInsertRows();
}
