#pragma once

// The month's production leaves as one fixed-width file with its delivery
// protocol beside it. The file, the protocol and the export stamps are one
// unit: both files are written aside, flushed and checked, take their names
// only when both are whole (the earlier files kept under other names), and
// the stamps are committed after; a failure anywhere, the commit included,
// leaves no new file, no stamp, and an earlier file of the same name as it was.

#include "core/base/Outcome.h"
#include "core/exchange/ProductionLayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace base {
class Notifier;
class Progress;
}  // namespace base
namespace db {
class Connection;
}
namespace consistency {
class Referencias;
}

namespace exchange {

inline const QString kMsgSemGestor = QStringLiteral("INFORME OS DADOS DO GESTOR NO MENU: OPERAÇÃO - GESTOR");
inline const QString kMsgNomeArquivo = QStringLiteral("COMPLEMENTE O NOME DO ARQUIVO!");
inline const QString kMsgNenhumArquivo =
    QStringLiteral("NENHUM ARQUIVO PODE SER EXPORTADO!\nFAVOR VERIFICAR A BASE DE DADOS.");
inline const QString kMsgComErros =
    QStringLiteral("O MOVIMENTO A SER EXPORTADO POSSUI REGISTROS COM ERROS!\nDESEJA CONTINUAR?");
inline const QString kMsgBackup =
    QStringLiteral("ATENÇÃO: DESEJA FAZER O BACKUP?\nA EXPORTAÇÃO SERÁ EFETUADA APÓS O BACKUP.");
inline const QString kMsgNaoGerou = QStringLiteral("NÃO FOI POSSÍVEL GERAR O ARQUIVO!");
inline const QString kMsgSucesso = QStringLiteral("ARQUIVO DE EXPORTAÇÃO GERADO COM SUCESSO!");
inline const QString kMsgPsiVazio =
    QStringLiteral("Atenção, nenhum arquivo pode ser exportado para PSI!\rFavor verificar sua base!");
inline const QString kAguardeConsistencia = QStringLiteral("Aguarde, fazendo consistência ...");

// The typed name upper-cased when it is 1 to 6 letters A-Z or digits; empty
// otherwise (nothing else ever reaches a path).
QString NormalizarNomeArquivo(const QString &digitado);
// The first three letters of the month's abbreviation ("AGO" for 201508);
// empty when the month has none.
QString ExtensaoArquivo(const QString &movimento);
// "AA" + name + "." + extension, and "AA" + name + "_PROTOCOLO." + extension.
QString NomeArquivoProducao(const QString &nome, const QString &movimento);
QString NomeArquivoProtocolo(const QString &nome, const QString &movimento);

// What a file holds: records, action lines and the sum of their quantities.
struct TotaisExportacao {
    qint64 registros = 0, acoes = 0, quantidade = 0;
};

// The production file writer. Reads in the caller's transaction; the stamps
// it writes are the caller's to commit.
class tClsExportar {
public:
    tClsExportar(db::Connection &c, base::Notifier &n, const QString &movimento, base::Progress *progresso = nullptr);
    ~tClsExportar();

    // Whether there is anything to export: records of the processing month,
    // work month no more than three months earlier, without errors, both
    // instruments (also the progress's total).
    qint64 ContarAtendimentos();
    // The header line as it starts the file, its count and control still
    // those of no line; fills Cabecalho() and the state code the lines carry.
    QByteArray MontarCabecalho(const QString &versao, const QDateTime &agora);

    // Writes the header and every record and action line to `saida`,
    // counting them. The header's count of records and its batch control are
    // taken over the lines written (ControleRemessa, as a reader of the file
    // takes them) and put in place at the end, so `saida` must seek. With a
    // `carimbo` (a date "YYYYMMDD"), stamps DT_EXPORTACAO on exactly the
    // records written: each instrument's records are stamped before they are
    // read, so none of them can change or go while the file is written, and
    // one that turns up in between fails the file. Throws
    // db::DbError, base::Interrompido (a stop asked through the progress) or
    // std::runtime_error (the device refused a write).
    void GerarArquivo(QIODevice &saida, const QString &versao, const QDateTime &agora, const QString &carimbo = {});
    // Stamps the records of the instrument the file takes; how many.
    qint64 GravarDataExportacao(const QString &instrumento, const QString &data);

    const CabecalhoArquivo &Cabecalho() const { return m_cabecalho; }
    const TotaisExportacao &Totais() const { return m_totais; }
    // No psychosocial record went out.
    bool PsiVazio() const { return m_psiVazio; }

private:
    // The records of one instrument with their action lines; false when it had none.
    bool exportar(const QString &instrumento, QIODevice &saida, const QString &carimbo);
    bool admitida(const QString &instrumento, QByteArrayView procedimento);
    void descarregar(QIODevice &saida, bool tudo);

    db::Connection &m_c;
    QString m_movimento;
    base::Progress *m_progresso;
    std::unique_ptr<consistency::Referencias> m_referencias;
    QHash<QByteArray, bool> m_admitidas;
    FormatoArquivo m_formato;
    CabecalhoArquivo m_cabecalho;
    TotaisExportacao m_totais;
    bool m_psiVazio = false;
    QByteArray m_buffer;
    qint64 m_registrosCabecalho = 0;  // the progress's total
    ControleRemessa m_controle;       // over the lines written
    QString m_dataGeracao, m_versaoTabelas;
    qint64 m_posicao = 0;
};

// The delivery protocol: 85-column lines (longer ones are never cut), CRLF,
// Windows-1252. `arquivo` is the production file's full name.
QByteArray MontarProtocolo(const CabecalhoArquivo &cab, const TotaisExportacao &totais, const QString &arquivo,
                           const QDateTime &agora, const QString &versao);

// What the operator asked for, and the window's part in the run.
struct PedidoExportacao {
    QString pasta;
    QString nome;  // as typed
    // The clock of the generation date, the stamps and the protocol; now when unset.
    std::function<QDateTime()> relogio;
    // The window's "Aguarde" label while the month is checked.
    std::function<void(bool)> consistindo;
    // Called once the checks passed and before anything is written (the backup offer).
    std::function<void()> antesDeGravar;
};

enum MotivoExportacao {
    SemGestor = 1,
    NomeInvalido,
    NadaAExportar,
    ConsistenciaFalhou,
    RecusouComErros,
    GravacaoFalhou,
};

struct ResultadoExportacao : base::Resultado {
    QString arquivo, protocolo;  // full names, when done
    CabecalhoArquivo cabecalho;
    TotaisExportacao totais;
    qint64 registrosComErro = 0;  // found by the check
    bool psiVazio = false;
    QByteArray textoProtocolo;  // the protocol as written, for its printing
    QString detalhe;            // why a write failed (the engine's text), for a log
};

// The export as the window and the command line run it: manager data, name,
// the month's check, the count, the question when records have errors (No
// stops), `antesDeGravar`, then file, protocol and stamps as one unit. After
// the commit, the psychosocial notice (when none went out) and the success
// box. Refusals and failures come back with their message, not shown,
// except what the check itself shows; a failed write says kMsgNaoGerou.
ResultadoExportacao ExportarProducao(db::Connection &c, base::Notifier &n, const QString &movimento,
                                     const PedidoExportacao &pedido, base::Progress *progresso = nullptr);

}  // namespace exchange
