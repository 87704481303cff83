#pragma once

// The attendance list: every distinct action of the care records the filters
// match (of every stored month unless one is chosen), printed (A4 landscape),
// as a ";" text file or as a spreadsheet.

#include "core/base/Outcome.h"
#include "core/reports/AttendanceFilters.h"
#include "core/reports/Report.h"

#include <memory>

namespace base {
class Progress;
}

namespace reports {

// True when the filters match at least one row.
bool RelacaoTemLinhas(db::Connection &c, const FiltroAtendimentos &filtro);

// What the page header shows (from S_CTR).
struct CabecalhoRelacao {
    QString nome, sigla, cnpj;
    QString movimento;  // "YYYYMM", shown as MM/YYYY
};
CabecalhoRelacao LerCabecalhoRelacao(db::Connection &c, const QString &movimento);

// Columns of the printed rows.
enum ColunaRelacao {
    RelRealizacao,  // DD/MM/YYYY
    RelQuex,
    RelCnsCpf,  // the CPF for a patient known by CPF
    RelNome,
    RelAcao,    // code - description
    RelCbo,     // code - description
    RelEquipe,  // code - name - type description
    RelColunas
};

// The printed rows, read forward once in the caller's transaction; the
// descriptions looked up once per key.
std::unique_ptr<FonteDeLinhas> FonteRelacao(db::Connection &c, const FiltroAtendimentos &filtro);
Relatorio RelatorioRelacao(const CabecalhoRelacao &cabecalho, const QString &instrumento);

struct ResultadoArquivo : base::Resultado {
    qint64 linhas = 0;  // data rows written
};

enum class FormatoArquivo { Texto, Planilha };

// Writes the list to `arquivo` (an earlier file of the name is replaced only
// when the new one is complete). Refused with kMsgFiltroVazio when nothing
// matches (no file); failed on a database or file error (no file). The
// success message is "Arquivo TXT gerado com sucesso !!!" / "Arquivo XLS ...".
ResultadoArquivo GravarRelacao(db::Connection &c, const FiltroAtendimentos &filtro, FormatoArquivo formato,
                               const QString &arquivo, base::Progress *progresso = nullptr);

// The header line of the text file and the sheet's column names, for the
// instrument (the sheet's column 32 by the processing month).
QString CabecalhoTextoRelacao(const QString &instrumento);
QStringList ColunasPlanilhaRelacao(const QString &instrumento, const QString &movimento);
QString NomeAbaRelacao(const QString &instrumento);

// "Arquivo TXT gerado com sucesso !!!" / "Arquivo XLS gerado com sucesso !!!"
QString MensagemArquivoGerado(FormatoArquivo formato);

}  // namespace reports
