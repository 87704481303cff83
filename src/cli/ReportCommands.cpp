// The printed reports, written as PDF files.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/domain/ValueRules.h"
#include "core/reports/AttendanceList.h"
#include "core/reports/AttendanceMirror.h"
#include "core/reports/ErrorReport.h"
#include "core/reports/PreliminaryExtract.h"

#include <QDate>
#include <optional>

namespace cli {
namespace {

// True when s is from minimo to maximo characters long, inclusive, and SomenteDigitos accepts it.
// For example, digitos("2024", 6, 6) fails on length alone.
bool digitos(const QString &s, int minimo, int maximo)
{
    return s.size() >= minimo && s.size() <= maximo && domain::SomenteDigitos(s);
}

struct PedidoErros {
    QString arquivo;
    reports::FiltroErros filtro;
};

// --out FILE.pdf [--month YYYYMM] [--quex CODE] [--patient CNS|CPF]
// [--records all|imported|keyed] [--admission-from YYYYMMDD] [--admission-to YYYYMMDD];
// a value that does not parse is named on stderr.
std::optional<PedidoErros> pedidoErros(const QStringList &a)
{
    PedidoErros p;
    QStringList vistas;
    // A date must be exactly eight digits that QDate also accepts as yyyyMMdd, so "20240230" fails
    // even though it has eight digits.
    auto data = [](const QString &v) {
        return digitos(v, 8, 8) && QDate::fromString(v, QStringLiteral("yyyyMMdd")).isValid();
    };
    for (qsizetype i = 0; i < a.size(); i += 2) {
        const QString &opcao = a[i];
        const QString v = a.value(i + 1);
        // ok is set before the option is matched, and the option is recorded in vistas even when
        // it fails. The empty branch sends a missing value or a repeated option straight to the
        // invalid-value message, even if the option name is unknown.
        bool ok = i + 1 < a.size() && !vistas.contains(opcao);
        vistas << opcao;
        if (!ok) {
        } else if (opcao == QLatin1String("--out")) {
            ok = !v.isEmpty();
            p.arquivo = v;
        } else if (opcao == QLatin1String("--month")) {
            // Month rule: six digits with a month part from 01 to 12; the year is not checked, so
            // "000012" passes and "202413" fails.
            ok = digitos(v, 6, 6) && v.mid(4).toInt() >= 1 && v.mid(4).toInt() <= 12;
            p.filtro.competencia = v;
        } else if (opcao == QLatin1String("--quex")) {
            ok = digitos(v, 1, 7);
            // QUEX accepts from 1 to 7 digits and is stored through CompletarComZeros with length
            // 7.
            p.filtro.quex = domain::CompletarComZeros(7, v);
        } else if (opcao == QLatin1String("--patient")) {
            // As typed in the window: a short CNS is not completed.
            ok = digitos(v, 1, 15);
            // The patient is 1 to 15 digits, stored exactly as given.
            p.filtro.paciente = v;
        } else if (opcao == QLatin1String("--records")) {
            ok = v == QLatin1String("all") || v == QLatin1String("imported") || v == QLatin1String("keyed");
            p.filtro.registros = v == QLatin1String("imported") ? reports::FiltroErros::Registros::Importados
                                 : v == QLatin1String("keyed")  ? reports::FiltroErros::Registros::Digitados
                                                                : reports::FiltroErros::Registros::Todos;
        } else if (opcao == QLatin1String("--admission-from")) {
            ok = data(v);
            p.filtro.admissaoDe = v;
        } else if (opcao == QLatin1String("--admission-to")) {
            ok = data(v);
            p.filtro.admissaoAte = v;
        } else {
            // An unknown option ends parsing at once with its own message, without reporting a
            // value.
            err() << "Opção desconhecida: " << opcao << Qt::endl;
            return std::nullopt;
        }
        if (!ok) {
            err() << "Valor inválido para " << opcao << ": " << v << Qt::endl;
            return std::nullopt;
        }
    }
    // --out is the only required option; every filter may be left out.
    if (p.arquivo.isEmpty()) {
        err() << "Informe o arquivo com --out." << Qt::endl;
        return std::nullopt;
    }
    return p;
}

int errorReport(Contexto &ctx, const QStringList &args)
{
    // argumentosValidos already ran pedidoErros on these arguments, so the dereference always has
    // a value. The working month is always taken from the session, since no option sets movimento.
    PedidoErros p = *pedidoErros(args);
    p.filtro.movimento = ctx.session.CompetenciaMovimento;
    db::Connection &c = ctx.dm.connection();
    reports::LinhasErros linhas(c, p.filtro);
    // An empty result is refused before the header is read or any file is created.
    if (!linhas.temLinhas()) {
        err() << "O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!" << Qt::endl;
        return Refused;
    }
    // The header is read for the session's working month, not for the --month filter.
    const reports::Relatorio r =
        reports::RelatorioErros(reports::LerCabecalhoErros(c, ctx.session.CompetenciaMovimento));
    CliProgress progresso;
    const reports::ResultadoPdf pdf = reports::GravarPdf(r, linhas, p.arquivo, &progresso);
    if (!pdf.concluido()) {
        err() << pdf.mensagem << Qt::endl;
        return codigoSaida(pdf);
    }
    out() << "rows: " << pdf.impressao.linhas << "\npages: " << pdf.impressao.paginas << Qt::endl;
    return Done;
}

// Same month rule as in pedidoErros: six digits with a month part from 01 to 12.
bool competenciaValida(const QString &v) { return digitos(v, 6, 6) && v.mid(4).toInt() >= 1 && v.mid(4).toInt() <= 12; }

// report mirror|list: the attendance mirror and the attendance list.
struct PedidoAtendimentos {
    // espelho is true for "mirror" and false for "list". Whether it was chosen decides which
    // formats, team types and options the parser accepts.
    bool espelho = true;
    QString formato, arquivo;
    reports::FiltroAtendimentos filtro;
};

// mirror|list [--instrument AD|PSI] --format F --out FILE [--quex CODE] [--month YYYYMM]
// [--team CODE] [--team-type TT] [--origin CODE] [--destination CODE] [--errors S|N] (list);
// a missing instrument is the command's own refusal, not a usage error.
std::optional<PedidoAtendimentos> pedidoAtendimentos(const QStringList &args)
{
    // The first argument must be mirror or list; anything else is rejected without a message.
    if (args.isEmpty() || (args[0] != QLatin1String("mirror") && args[0] != QLatin1String("list")))
        return std::nullopt;
    PedidoAtendimentos p;
    p.espelho = args[0] == QLatin1String("mirror");
    const QStringList a = args.mid(1);
    QStringList vistas;
    auto doisCaracteres = [](const QString &v) { return v.trimmed().size() == 2; };
    for (qsizetype i = 0; i < a.size(); i += 2) {
        const QString &opcao = a[i];
        // Values are trimmed before checking, and a value that is empty after trimming is
        // rejected. --out alone keeps the untrimmed a[i + 1].
        const QString v = a.value(i + 1).trimmed();
        bool ok = i + 1 < a.size() && !vistas.contains(opcao) && !v.isEmpty();
        vistas << opcao;
        reports::FiltroAtendimentos &f = p.filtro;
        if (!ok) {
        } else if (opcao == QLatin1String("--instrument")) {
            // Only the two instrument constants pass. A missing --instrument is not rejected here:
            // instrumentoEmUso then gets an empty string and the command refuses.
            ok = v == QLatin1String(reports::kInstrumentoAd) || v == QLatin1String(reports::kInstrumentoPsi);
            f.instrumento = v;
        } else if (opcao == QLatin1String("--format")) {
            // The mirror accepts only pdf; the list also accepts txt and xlsx.
            ok = v == QLatin1String("pdf") || (!p.espelho && (v == QLatin1String("txt") || v == QLatin1String("xlsx")));
            p.formato = v;
        } else if (opcao == QLatin1String("--out")) {
            p.arquivo = a[i + 1];
        } else if (opcao == QLatin1String("--quex")) {
            f.quex = v;
        } else if (opcao == QLatin1String("--month")) {
            ok = competenciaValida(v);
            f.competencia = v;
        } else if (opcao == QLatin1String("--team")) {
            f.equipe = v;
        } else if (opcao == QLatin1String("--team-type")) {
            // For the mirror the team type must be exactly 22 or 23; for the list any two
            // characters pass.
            ok = p.espelho ? (v == QLatin1String("22") || v == QLatin1String("23")) : doisCaracteres(v);
            f.tipoEquipe = v;
        } else if (opcao == QLatin1String("--origin")) {
            ok = doisCaracteres(v);
            f.origem = v;
        } else if (opcao == QLatin1String("--destination")) {
            ok = doisCaracteres(v);
            f.destino = v;
        } else if (opcao == QLatin1String("--errors") && !p.espelho) {
            ok = v == QLatin1String("S") || v == QLatin1String("N");
            f.erro = v;
        } else {
            err() << "Opção desconhecida: " << opcao << Qt::endl;
            return std::nullopt;
        }
        if (!ok) {
            // The message shows the raw value as given, before trimming.
            err() << "Valor inválido para " << opcao << ": " << a.value(i + 1) << Qt::endl;
            return std::nullopt;
        }
    }
    if (p.formato.isEmpty() || p.arquivo.isEmpty()) {
        err() << "Informe o formato com --format e o arquivo com --out." << Qt::endl;
        return std::nullopt;
    }
    return p;
}

// True only when the instrument equals one of the two constants and that service is active in the
// session. An empty instrument matches neither, so it is false.
bool instrumentoEmUso(const app::Session &s, const QString &instrumento)
{
    return (instrumento == QLatin1String(reports::kInstrumentoAd) && s.ServicoAdAtivo)
           || (instrumento == QLatin1String(reports::kInstrumentoPsi) && s.ServicoPsiAtivo);
}

int relatorioAtendimentos(Contexto &ctx, const QStringList &args)
{
    // The dereference holds because argumentosValidos already parsed these arguments. The
    // instrument is checked against the session's active services before any query.
    PedidoAtendimentos p = *pedidoAtendimentos(args);
    if (!instrumentoEmUso(ctx.session, p.filtro.instrumento)) {
        err() << reports::kMsgInformeInstrumento << Qt::endl;
        return Refused;
    }
    // The filter's movimento always comes from the session's working month.
    p.filtro.movimento = ctx.session.CompetenciaMovimento;
    db::Connection &c = ctx.dm.connection();
    CliProgress progresso;
    // The mirror is always PDF, since the parser accepts no other format for it. It reports the
    // source's record count rather than printed lines.
    if (p.espelho) {
        std::unique_ptr<reports::LinhasEspelho> fonte = reports::FonteEspelho(c, p.filtro);
        if (!fonte->temLinhas()) {
            err() << reports::kMsgFiltroVazio << Qt::endl;
            return Refused;
        }
        const reports::ResultadoPdf pdf =
            reports::GravarPdf(reports::RelatorioEspelho(p.filtro.instrumento), *fonte, p.arquivo, &progresso);
        if (!pdf.concluido()) {
            err() << pdf.mensagem << Qt::endl;
            return codigoSaida(pdf);
        }
        out() << "records: " << fonte->registros() << "\npages: " << pdf.impressao.paginas << Qt::endl;
        return Done;
    }
    // For a PDF list, emptiness is checked with RelacaoTemLinhas before the row source is built.
    if (p.formato == QLatin1String("pdf")) {
        if (!reports::RelacaoTemLinhas(c, p.filtro)) {
            err() << reports::kMsgFiltroVazio << Qt::endl;
            return Refused;
        }
        std::unique_ptr<reports::FonteDeLinhas> fonte = reports::FonteRelacao(c, p.filtro);
        const reports::ResultadoPdf pdf = reports::GravarPdf(
            reports::RelatorioRelacao(reports::LerCabecalhoRelacao(c, p.filtro.movimento), p.filtro.instrumento),
            *fonte, p.arquivo, &progresso);
        if (!pdf.concluido()) {
            err() << pdf.mensagem << Qt::endl;
            return codigoSaida(pdf);
        }
        out() << "rows: " << pdf.impressao.linhas << "\npages: " << pdf.impressao.paginas << Qt::endl;
        return Done;
    }
    // Only txt or xlsx can reach this point: xlsx maps to Planilha and txt to Texto. Here no
    // emptiness check is made before writing.
    const reports::ResultadoArquivo r = reports::GravarRelacao(
        c, p.filtro,
        p.formato == QLatin1String("xlsx") ? reports::FormatoArquivo::Planilha : reports::FormatoArquivo::Texto,
        p.arquivo, &progresso);
    if (!r.concluido()) {
        err() << r.mensagem << Qt::endl;
        return codigoSaida(r);
    }
    out() << "rows: " << r.linhas << Qt::endl;
    return Done;
}

// Extract request: format txt or xlsx and an output folder, plus the filter.
struct PedidoPrevia {
    QString formato, pasta;
    reports::FiltroPrevia filtro;
};

// --format txt|xlsx --out DIR [--quex CODE] [--month YYYYMM]
std::optional<PedidoPrevia> pedidoPrevia(const QStringList &a)
{
    PedidoPrevia p;
    QStringList vistas;
    for (qsizetype i = 0; i < a.size(); i += 2) {
        const QString &opcao = a[i];
        const QString v = a.value(i + 1).trimmed();
        bool ok = i + 1 < a.size() && !vistas.contains(opcao) && !v.isEmpty();
        vistas << opcao;
        if (!ok) {
        } else if (opcao == QLatin1String("--format")) {
            // Only txt and xlsx pass. --quex below is stored trimmed with no digit check, unlike
            // in the error report.
            ok = v == QLatin1String("txt") || v == QLatin1String("xlsx");
            p.formato = v;
        } else if (opcao == QLatin1String("--out")) {
            // The folder keeps the untrimmed raw argument.
            p.pasta = a[i + 1];
        } else if (opcao == QLatin1String("--quex")) {
            p.filtro.quex = v;
        } else if (opcao == QLatin1String("--month")) {
            ok = competenciaValida(v);
            p.filtro.competencia = v;
        } else {
            err() << "Opção desconhecida: " << opcao << Qt::endl;
            return std::nullopt;
        }
        if (!ok) {
            err() << "Valor inválido para " << opcao << ": " << a.value(i + 1) << Qt::endl;
            return std::nullopt;
        }
    }
    if (p.formato.isEmpty() || p.pasta.isEmpty()) {
        err() << "Informe o formato com --format e a pasta com --out." << Qt::endl;
        return std::nullopt;
    }
    return p;
}

int previa(Contexto &ctx, const QStringList &args)
{
    // The dereference is valid because argumentosValidos ran pedidoPrevia first. movimento is then
    // taken from the session.
    PedidoPrevia p = *pedidoPrevia(args);
    p.filtro.movimento = ctx.session.CompetenciaMovimento;
    CliProgress progresso;
    const reports::ResultadoPrevia r = reports::GerarPrevia(
        ctx.dm.connection(), ctx.notifier, p.filtro, p.pasta,
        p.formato == QLatin1String("xlsx") ? reports::FormatoArquivo::Planilha : reports::FormatoArquivo::Texto,
        &progresso);
    // Written files are listed before completion is checked, so a run that stops partway still
    // reports what it produced.
    for (const reports::ArquivoPrevia &a : r.arquivos)
        out() << "file: " << a.nome << " rows: " << a.linhas << Qt::endl;
    if (!r.concluido()) {
        err() << r.mensagem << Qt::endl;
        return codigoSaida(r);
    }
    return Done;
}

}  // namespace

QList<Comando> ComandosReports()
{
    Comando erros{QStringLiteral("error-report"),
                  QStringLiteral("--out ARQUIVO.pdf [--month AAAAMM] [--quex QUEX] [--patient CNS|CPF] "
                                 "[--records all|imported|keyed] [--admission-from AAAAMMDD] "
                                 "[--admission-to AAAAMMDD]"),
                  {QStringLiteral("grava em PDF o relatório de erros de consistência, com os filtros da janela"),
                   QStringLiteral("(omitidos: todas as competências, todos os estabelecimentos e registros)")},
                  QStringLiteral("RelatriodeErrosdaConsistncia1"),
                  true,
                  true,
                  [](const QStringList &a) { return pedidoErros(a).has_value(); },
                  errorReport};
    // pinta makes main build a QGuiApplication with the offscreen platform before the command
    // runs.
    erros.pinta = true;

    Comando atendimentos{
        QStringLiteral("report"),
        QStringLiteral("mirror|list --instrument AD|PSI --format pdf|txt|xlsx --out ARQUIVO [--quex QUEX] "
                       "[--month AAAAMM] [--team EQUIPE] [--team-type TIPO] [--origin COD] [--destination COD] "
                       "[--errors S|N]"),
        {QStringLiteral("mirror: grava em PDF o espelho de atendimentos da competência de movimento;"),
         QStringLiteral("list: grava a relação de atendimentos em PDF, texto (;) ou planilha xlsx"),
         QStringLiteral("(omitidos: TODOS/TODAS; origem, destino e tipo de equipe pelo código de dois caracteres;"),
         QStringLiteral("o espelho só em pdf e só com os tipos de equipe 22 e 23; --errors só na relação)")},
        QStringLiteral("RelaodeAtendimentos1"),
        true,
        true,
        [](const QStringList &a) { return pedidoAtendimentos(a).has_value(); },
        relatorioAtendimentos};
    // The rights check in executar uses this in place of itemMenu: "mirror" is checked against
    // Espelho1, and anything else against the list's item.
    atendimentos.itemMenuDosArgumentos = [](const QStringList &a) {
        return a.value(0) == QLatin1String("mirror") ? QStringLiteral("Espelho1")
                                                     : QStringLiteral("RelaodeAtendimentos1");
    };
    // Both mirror and list may paint PDF pages, so the command as a whole is marked pinta.
    atendimentos.pinta = true;

    // The extract needs no GUI application, so pinta is left unset, and rights are checked against
    // the Gestor1 item.
    Comando extrato{QStringLiteral("extract"),
                    QStringLiteral("--format txt|xlsx --out PASTA [--quex QUEX] [--month AAAAMM]"),
                    {QStringLiteral("grava a exportação prévia de produção preliminar (atendimento domiciliar):"),
                     QStringLiteral("um arquivo por competência de movimento, desde seis meses antes da atual"),
                     QStringLiteral("(--month: só aquela competência de movimento)")},
                    QStringLiteral("Gestor1"),
                    true,
                    true,
                    [](const QStringList &a) { return pedidoPrevia(a).has_value(); },
                    previa};
    return {erros, atendimentos, extrato};
}

}  // namespace cli
