// The production file: export of the processing month.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/exchange/Export.h"
#include "core/exchange/Import.h"
#include "core/reports/ProtocolReport.h"

#include <QFileInfo>
#include <optional>

namespace cli {
namespace {

// Parsed export request. An empty pdf means no protocol PDF was asked for.
struct PedidoExportar {
    QString nome, pasta, pdf;
};

// --name NAME --out DIR [--protocol-pdf FILE.pdf]; the name itself is judged
// by the export, as the window judges it.
std::optional<PedidoExportar> pedidoExportar(const QStringList &a)
{
    PedidoExportar p;
    QStringList vistas;
    // Options are read in pairs, stepping by two. An option with no value after it, or one seen
    // before, rejects the whole list; for example "--out A --out B" fails on the second --out.
    for (qsizetype i = 0; i < a.size(); i += 2) {
        const QString &opcao = a[i];
        if (i + 1 >= a.size() || vistas.contains(opcao))
            return std::nullopt;
        vistas << opcao;
        const QString &v = a[i + 1];
        // --name is accepted even with an empty value, because only the export judges the name. An
        // empty --out or --protocol-pdf value falls to the final else and rejects the list.
        if (opcao == QLatin1String("--name"))
            p.nome = v;
        else if (opcao == QLatin1String("--out") && !v.isEmpty())
            p.pasta = v;
        else if (opcao == QLatin1String("--protocol-pdf") && !v.isEmpty())
            p.pdf = v;
        else
            return std::nullopt;
    }
    // --name must have appeared, even if empty, and the folder must be set; --protocol-pdf stays
    // optional.
    if (!vistas.contains(QStringLiteral("--name")) || p.pasta.isEmpty())
        return std::nullopt;
    return p;
}

// Every destination is judged before anything is done: a folder that cannot
// take the files must not be found out after the records were stamped.
QString destinoRecusado(const PedidoExportar &p)
{
    // The output folder must already exist as a writable directory; it is not created here.
    const QFileInfo pasta(p.pasta);
    if (!pasta.isDir() || !pasta.isWritable())
        return QStringLiteral("A PASTA %1 NÃO EXISTE OU NÃO PODE SER GRAVADA; NADA FOI EXPORTADO.").arg(p.pasta);
    if (p.pdf.isEmpty())
        return {};
    const QFileInfo pdf(p.pdf);
    // The PDF's folder comes from absolutePath, so a bare "p.pdf" makes this check the current
    // directory.
    const QFileInfo pastaPdf(pdf.absolutePath());
    if (!pastaPdf.isDir() || !pastaPdf.isWritable())
        return QStringLiteral("A PASTA %1 NÃO EXISTE OU NÃO PODE SER GRAVADA; NADA FOI EXPORTADO.")
            .arg(pdf.absolutePath());
    // A symbolic link is refused, and so is an existing path that is not a regular file, such as a
    // directory. A PDF path that does not exist yet passes.
    if (pdf.isSymLink())
        return QStringLiteral("O ARQUIVO %1 É UM ATALHO (LINK SIMBÓLICO); NADA FOI EXPORTADO.").arg(p.pdf);
    if (pdf.exists() && !pdf.isFile())
        return QStringLiteral("%1 NÃO É UM ARQUIVO; NADA FOI EXPORTADO.").arg(p.pdf);
    return {};
}

int exportar(Contexto &ctx, const QStringList &args)
{
    // main runs argumentosValidos, and so pedidoExportar, on these same arguments before executar,
    // so the optional always holds a value here.
    const PedidoExportar p = *pedidoExportar(args);
    if (const QString recusa = destinoRecusado(p); !recusa.isEmpty()) {
        err() << exchange::kMsgNaoGerou << u'\n' << recusa << Qt::endl;
        return Failure;
    }
    exchange::PedidoExportacao pedido;
    pedido.pasta = p.pasta;
    pedido.nome = p.nome;
    CliProgress progresso;
    const exchange::ResultadoExportacao r = exchange::ExportarProducao(
        ctx.dm.connection(), ctx.notifier, ctx.session.CompetenciaMovimento, pedido, &progresso);
    // A failed consistency run adds its own line. The message and the detail are printed only when
    // they are non-empty, and recusado() chooses Refused over Failure as the exit code.
    if (!r.concluido()) {
        if (r.motivo == exchange::ConsistenciaFalhou)
            err() << "A consistência não foi concluída; nada foi exportado." << Qt::endl;
        if (!r.mensagem.isEmpty())
            err() << r.mensagem << Qt::endl;
        if (!r.detalhe.isEmpty())
            err() << r.detalhe << Qt::endl;
        return r.recusado() ? Refused : Failure;
    }
    out() << "file: " << QFileInfo(r.arquivo).fileName() << "\nprotocol: " << QFileInfo(r.protocolo).fileName()
          << "\nrecords: " << r.totais.registros << "\nactions: " << r.totais.acoes
          << "\nquantity: " << r.totais.quantidade << "\ncontrol: " << r.cabecalho.controle
          << "\nwith errors: " << r.registrosComErro << Qt::endl;
    // The PDF is written only after a completed export, so a PDF failure returns Failure after the
    // export has already finished.
    if (p.pdf.isEmpty())
        return Done;
    // The PDF is built from the protocol text returned in the result, not from the protocol file
    // on disk.
    const auto linhas = reports::FonteProtocolo(r.textoProtocolo);
    const reports::ResultadoPdf pdf = reports::GravarPdf(reports::RelatorioProtocolo(), *linhas, p.pdf, &progresso);
    if (!pdf.concluido()) {
        err() << pdf.mensagem << Qt::endl;
        return Failure;
    }
    return Done;
}

int importar(Contexto &ctx, const QStringList &args)
{
    CliProgress progresso;
    exchange::tClsImportar importador(ctx.dm.connection(), ctx.dm.params(), ctx.notifier,
                                      ctx.session.CompetenciaMovimento, &progresso);
    // The validator requires exactly one non-empty argument, so first() always names the file.
    const exchange::ResultadoImportacao r = importador.ImportarArquivo(args.first());
    if (!r.concluido()) {
        err() << r.mensagem << Qt::endl;
        if (!r.detalhe.isEmpty())
            err() << r.detalhe << Qt::endl;
        return codigoSaida(r);
    }
    out() << "records: " << r.registros << "\nactions: " << r.acoes << "\nlisted: " << r.listados << Qt::endl;
    // The listing path is printed only when at least one record was listed.
    if (r.listados > 0)
        out() << "listing: " << r.listagem << Qt::endl;
    return Done;
}

}  // namespace

QList<Comando> ComandosExchange()
{
    Comando exportacao{QStringLiteral("export"),
                       QStringLiteral("--name NOME --out PASTA [--protocol-pdf ARQUIVO.pdf]"),
                       {QStringLiteral("consiste a competência e grava na pasta o arquivo de produção e o seu"),
                        QStringLiteral("protocolo de entrega (e, pedido, o protocolo em PDF)")},
                       QStringLiteral("EXPXUF"),
                       true,
                       true,
                       [](const QStringList &a) { return pedidoExportar(a).has_value(); },
                       exportar};
    // pinta makes main create a QGuiApplication with the offscreen platform, which the PDF
    // protocol needs.
    exportacao.pinta = true;
    Comando importacao{QStringLiteral("import-production"),
                       QStringLiteral("ARQUIVO"),
                       {QStringLiteral("importa um arquivo de produção de outra instalação para a competência"),
                        QStringLiteral("de trabalho (o que não entra vai para a listagem ARQUIVO_ERRO)")},
                       QStringLiteral("IMPAUT"),
                       true,
                       true,
                       [](const QStringList &a) { return a.size() == 1 && !a.first().isEmpty(); },
                       importar};
    return {exportacao, importacao};
}

}  // namespace cli
