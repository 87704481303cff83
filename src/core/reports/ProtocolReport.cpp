/*
 * Prints a delivery protocol file line by line: the row source splits the bytes into decoded text
 * lines up front and hands them out one per row, and the report's single fixed-pitch column shows
 * each row's only value.
 */
#include "core/reports/ProtocolReport.h"

#include "core/base/Win1252.h"

namespace reports {
namespace {

class LinhasDoProtocolo : public FonteDeLinhas {
public:
    explicit LinhasDoProtocolo(const QByteArray &texto)
    {
        QList<QByteArray> linhas = texto.split('\n');
        // A file that ends in a newline would otherwise give an empty last row.
        if (!linhas.isEmpty() && linhas.last().isEmpty())
            linhas.removeLast();
        for (QByteArray &l : linhas) {
            // Drops the CR of a CRLF ending so it is not printed.
            if (l.endsWith('\r'))
                l.chop(1);
            m_linhas << win1252::decode(l);
        }
    }
    bool proxima(Linha &linha) override
    {
        if (m_i >= m_linhas.size())
            return false;
        linha.valores = {m_linhas[m_i++]};
        linha.nivel = 0;
        return true;
    }
    qint64 total() override { return m_linhas.size(); }

private:
    QStringList m_linhas;
    qsizetype m_i = 0;
};

}  // namespace

Relatorio RelatorioProtocolo()
{
    Relatorio r;
    r.titulo = QStringLiteral("Protocolo de Entrega");
    r.margensMm = {12, 12, 12, 12};
    r.detalhe.alturaMm = 4.2;
    r.detalhe.elementos << Coluna(0, 0, 186, 4.2, 0, Papel::Fixo);
    return r;
}

std::unique_ptr<FonteDeLinhas> FonteProtocolo(const QByteArray &protocolo)
{
    return std::make_unique<LinhasDoProtocolo>(protocolo);
}

}  // namespace reports
