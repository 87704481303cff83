#include "core/domain/CareRecordEntry.h"

#include "core/db/Statement.h"

namespace domain {

QList<QPair<QString, QString>> LerColunasCabecalho(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    db::Statement s(c, QStringLiteral("SELECT * FROM S_QOX_AD WHERE ")
                           + CondicaoChave(chave, TabelaAtendimento::Cabecalho, params)
                           + QStringLiteral(" ORDER BY RDB$DB_KEY ROWS 1"));
    s.bind(params).execute();
    QList<QPair<QString, QString>> out;
    if (!s.next())
        return out;
    for (int i = 0; i < s.columnCount(); ++i)
        out.append({s.columnName(i), s.isNull(i) ? QString() : s.text(i).trimmed()});
    return out;
}

QList<QStringList> LerAcoesExibidas(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    db::Statement s(c, QStringLiteral("SELECT ") + kColunasAcaoExibidas.join(QStringLiteral(", "))
                           + QStringLiteral(" FROM S_QOX_AD_ACOES WHERE ")
                           + CondicaoChave(chave, TabelaAtendimento::Acoes, params)
                           + QStringLiteral(" ORDER BY DT_REALIZACAO, CO_ACAO, RDB$DB_KEY"));
    s.bind(params).execute();
    QList<QStringList> out;
    while (s.next()) {
        QStringList linha;
        for (int i = 0; i < s.columnCount(); ++i)
            linha << (s.isNull(i) ? QString() : s.text(i).trimmed());
        out.append(linha);
    }
    return out;
}

QList<ErroGravado> LerErrosDoAtendimento(db::Connection &c, const ChaveAtendimento &chave)
{
    QList<db::Param> params;
    db::Statement s(c, QStringLiteral("SELECT DT_MOVIMENTO, CO_ERRO, DS_DESCRICAO FROM S_ERROS_QOX_AD WHERE ")
                           + CondicaoChave(chave, TabelaAtendimento::Erros, params)
                           + QStringLiteral(" ORDER BY CO_ERRO, RDB$DB_KEY"));
    s.bind(params).execute();
    QList<ErroGravado> out;
    while (s.next())
        out.append({s.text(0).trimmed(), s.text(1).trimmed(), s.text(2).trimmed()});
    return out;
}

}  // namespace domain
