// The printed reports, written as PDF files.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/domain/ValueRules.h"
#include "core/reports/ErrorReport.h"

#include <QDate>
#include <optional>

namespace cli {
namespace {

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
    auto data = [](const QString &v) {
        return digitos(v, 8, 8) && QDate::fromString(v, QStringLiteral("yyyyMMdd")).isValid();
    };
    for (qsizetype i = 0; i < a.size(); i += 2) {
        const QString &opcao = a[i];
        const QString v = a.value(i + 1);
        bool ok = i + 1 < a.size() && !vistas.contains(opcao);
        vistas << opcao;
        if (!ok) {
        } else if (opcao == QLatin1String("--out")) {
            ok = !v.isEmpty();
            p.arquivo = v;
        } else if (opcao == QLatin1String("--month")) {
            ok = digitos(v, 6, 6) && v.mid(4).toInt() >= 1 && v.mid(4).toInt() <= 12;
            p.filtro.competencia = v;
        } else if (opcao == QLatin1String("--quex")) {
            ok = digitos(v, 1, 7);
            p.filtro.quex = domain::CompletarComZeros(7, v);
        } else if (opcao == QLatin1String("--patient")) {
            // As typed in the window: a short CNS is not completed.
            ok = digitos(v, 1, 15);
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
            err() << "Opção desconhecida: " << opcao << Qt::endl;
            return std::nullopt;
        }
        if (!ok) {
            err() << "Valor inválido para " << opcao << ": " << v << Qt::endl;
            return std::nullopt;
        }
    }
    if (p.arquivo.isEmpty()) {
        err() << "Informe o arquivo com --out." << Qt::endl;
        return std::nullopt;
    }
    return p;
}

int errorReport(Contexto &ctx, const QStringList &args)
{
    PedidoErros p = *pedidoErros(args);
    p.filtro.movimento = ctx.session.CompetenciaMovimento;
    db::Connection &c = ctx.dm.connection();
    reports::LinhasErros linhas(c, p.filtro);
    if (!linhas.temLinhas()) {
        err() << "O FILTRO SELECIONADO NÃO RETORNOU INFORMAÇÃO!" << Qt::endl;
        return Refused;
    }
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
    erros.pinta = true;
    return {erros};
}

}  // namespace cli
