#pragma once

// A production file from another installation read back into the database.
// The file is outside input: every line is checked (type, length, bytes)
// before anything is written, and the import is one unit: a line refused on
// the way or a database failure keeps nothing of it.

#include "core/base/Outcome.h"
#include "core/db/Connection.h"
#include "core/exchange/ProductionLayout.h"
#include "core/exchange/ProductionReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace base {
class Notifier;
class Progress;
}  // namespace base
namespace domain {
struct RegistroAtendimento;
}
namespace consistency {
class Referencias;
}

namespace exchange {

inline const QString kMsgKitNaoImportado =
    QStringLiteral("Verifique se o KIT do XUF e demais arquivos foram importados !!!");
inline const QString kMsgCabecalhoInvalido = QStringLiteral("Erro, Cabeçalho do Arquivo Invalido");
inline const QString kMsgArquivoNaoSelecionado = QStringLiteral("ARQUIVO NÃO SELECIONADO!");
inline const QString kMsgSelecioneArquivo = QStringLiteral("Por favor, selecione um arquivo!");
inline const QString kMsgImportado =
    QStringLiteral("Arquivo importado com sucesso. \rExecute a rotina de consistência !!!");
// The summary when something was listed.
QString MensagemNaoImportados(const QString &listagem);
// Another seat stored the record of that line first (the same file imported
// on two seats at once): the whole import was undone.
QString MensagemImportadoPorOutroPosto(qint64 linha);

// --- The import -----------------------------------------------------------------------

// Whether the header line (without its end) states what the lines read
// hold: its count of records and its batch control against those taken over
// the lines (the writer's own ControleRemessa). Empty when both agree;
// otherwise the refusal, naming what the header says and what was read.
QString ConferirTotais(QByteArrayView cabecalho, const ControleRemessa &lido);

// The file changed between its check and its storing (a copy still arriving).
QString MensagemArquivoMudou(const QString &arquivo);

enum MotivoImportacao {
    SemKit = 1,
    CabecalhoInvalido,
    LinhaRecusada,
    FalhaNaImportacao,
    ArquivoNaoComum,    // a folder, a FIFO, a device: never opened
    ArquivoIncompleto,  // count or control differ from the header's
    ArquivoMudou,       // changed between the check and the storing
};

struct ResultadoImportacao : base::Resultado {
    qint64 registros = 0, acoes = 0, listados = 0;
    QString listagem;  // full name, when something was listed
    qint64 linha = 0;  // the line refused or failed
    QString detalhe;   // what was wrong with it, or the engine's text
};

// The reader. Record numbers are drawn in blocks on a connection of its own
// (`banco`), committed at once, as a new record's number is.
class tClsImportar {
public:
    tClsImportar(db::Connection &c, const db::ConnectionParams &banco, base::Notifier &n, const QString &movimentoLocal,
                 base::Progress *progresso = nullptr);
    ~tClsImportar();

    // The whole import: checks every line, then stores the file in one
    // transaction and commits; the summary box after the commit. Refusals
    // and failures come back with their message, not shown.
    ResultadoImportacao ImportarArquivo(const QString &arquivo);

    bool AtendimentoNaoExiste(const ChaveLida &chave, const QString &instrumento);
    // The number of the stored record the line's key finds (its patient by
    // document, or by name and birth date when the line carries none);
    // empty when there is none.
    QString NumeroExistente(const ChaveLida &chave, const QString &instrumento);
    void ImportarAtendimento(QByteArrayView linha, const AtendimentoLido &registro, const QString &numero);
    void ImportarAcao(const AcaoLida &acao, const QString &numero);

    struct Estado;

private:
    db::Connection &m_c;
    db::ConnectionParams m_banco;
    base::Notifier &m_n;
    QString m_movimento;
    base::Progress *m_progresso;
    std::unique_ptr<consistency::Referencias> m_referencias;
    QHash<QByteArray, QString> m_insercoes;  // insert texts by column set
};

}  // namespace exchange
