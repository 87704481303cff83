// Commands over the care records keyed in the capture windows.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/domain/CareRecordEntry.h"
#include "core/domain/CareRecordList.h"
#include "core/domain/ValueRules.h"

#include <QDate>
#include <QRegularExpression>
#include <optional>

namespace cli {
namespace {

// True only when the length lies within minimo..maximo and SomenteDigitos accepts every character.
bool digitos(const QString &s, int minimo, int maximo)
{
    return s.size() >= minimo && s.size() <= maximo && domain::SomenteDigitos(s);
}

// --instrument AD|PSI NUMBER YYYYMM QUEX PATIENT YYYYMMDD
bool chaveValida(const QStringList &a)
{
    // Exactly seven arguments are required, with AD or PSI matched case-sensitively.
    if (a.size() != 7 || a[0] != QLatin1String("--instrument")
        || (a[1] != QLatin1String("AD") && a[1] != QLatin1String("PSI")))
        return false;
    const int mes = a[3].mid(4).toInt();
    // The month part must fall in 1..12, so "202413" fails. The start must be a real calendar
    // date, so "20240230" fails even though it has 8 digits.
    return digitos(a[2], 1, 15) && digitos(a[3], 6, 6) && mes >= 1 && mes <= 12 && digitos(a[4], 1, 7)
           && digitos(a[5], 1, 15) && digitos(a[6], 8, 8)
           && QDate::fromString(a[6], QStringLiteral("yyyyMMdd")).isValid();
}

// A patient under 12 digits is a CPF, otherwise a CNS; the other document is zeros.
domain::ChaveAtendimento chave(const QStringList &a)
{
    // An 11-digit "12345678901" is taken as a CPF, so the CNS slot gets kCnsZerado; a 15-digit
    // value is a CNS, paired with kCpfZerado.
    const bool cpf = a[5].size() < 12;
    return domain::ChaveAtendimento::de(a[2], a[3], a[4], cpf ? domain::kCnsZerado : a[5],
                                        cpf ? a[5] : domain::kCpfZerado, a[6], a[1]);
}

// One output value: trimmed, a tab inside becomes a blank.
QString valor(const QString &v) { return QString(v).replace(u'\t', u' ').trimmed(); }

int showRecord(Contexto &ctx, const QStringList &args)
{
    db::Connection &c = ctx.dm.connection();
    const domain::ChaveAtendimento k = chave(args);
    // An empty header means no record has this key; nothing else is read and the exit is Refused.
    const QList<QPair<QString, QString>> cabecalho = domain::LerColunasCabecalho(c, k);
    if (cabecalho.isEmpty()) {
        err() << "ATENDIMENTO NÃO ENCONTRADO!" << Qt::endl;
        return Refused;
    }
    // Every line is tab-separated and tagged field, action or error. valor turns embedded tabs
    // into blanks so columns never shift.
    for (const auto &[coluna, v] : cabecalho)
        out() << "field\t" << coluna << '\t' << valor(v) << '\n';
    for (const QStringList &acao : domain::LerAcoesExibidas(c, k)) {
        out() << "action";
        for (const QString &v : acao)
            out() << '\t' << valor(v);
        out() << '\n';
    }
    for (const domain::ErroGravado &e : domain::LerErrosDoAtendimento(c, k))
        out() << "error\t" << valor(e.movimento) << '\t' << valor(e.codigo) << '\t' << valor(e.descricao) << '\n';
    // Rows end with '\n' rather than endl, so the buffered stream is flushed once at the end.
    out() << Qt::flush;
    return Done;
}

// --instrument AD|PSI [--month YYYYMM|all] [--quex CODE] [--patient CNS|CPF]
// [--start YYYYMMDD] [--errors S|N], each option once.
std::optional<domain::FiltroLista> filtroDaLista(const QStringList &a, const QString &movimento)
{
    // With no --month the filter uses movimento, the processing month; "--month all" clears it to
    // mean every month.
    domain::FiltroLista f;
    f.competencia = movimento;
    QStringList vistas;
    // Options are read as pairs, and each may appear once. A missing value, a repeat, an unknown
    // option or a bad value rejects the whole list.
    for (qsizetype i = 0; i < a.size(); i += 2) {
        const QString &opcao = a[i];
        if (i + 1 >= a.size() || vistas.contains(opcao))
            return std::nullopt;
        vistas << opcao;
        const QString &v = a[i + 1];
        if (opcao == QLatin1String("--instrument") && (v == QLatin1String("AD") || v == QLatin1String("PSI")))
            f.instrumento = v;
        else if (opcao == QLatin1String("--month") && v == QLatin1String("all"))
            f.competencia.clear();
        else if (opcao == QLatin1String("--month") && digitos(v, 6, 6) && v.mid(4).toInt() >= 1
                 && v.mid(4).toInt() <= 12)
            f.competencia = v;
        else if (opcao == QLatin1String("--quex") && digitos(v, 1, 7))
            f.estabelecimento = domain::CompletarComZeros(7, v);
        else if (opcao == QLatin1String("--patient") && digitos(v, 1, 15))
            f.identificador = v;
        else if (opcao == QLatin1String("--start") && digitos(v, 8, 8)
                 && QDate::fromString(v, QStringLiteral("yyyyMMdd")).isValid())
            f.inicio = v;
        else if (opcao == QLatin1String("--errors") && (v == QLatin1String("S") || v == QLatin1String("N")))
            f.erros = v == QLatin1String("S") ? domain::FiltroErro::ComErros : domain::FiltroErro::SemErros;
        else
            return std::nullopt;
    }
    // --instrument is the only option that is always required.
    if (f.instrumento.isEmpty())
        return std::nullopt;
    return f;
}

int listRecords(Contexto &ctx, const QStringList &args)
{
    db::Connection &c = ctx.dm.connection();
    // The validator already ran filtroDaLista on these same arguments, and only the default month
    // differs, so the optional always holds a value here.
    const domain::FiltroLista f = *filtroDaLista(args, ctx.session.CompetenciaMovimento);
    // The total is counted up front but printed last on stderr, so stdout holds only rows.
    const qint64 total = domain::ContarAtendimentos(c, f);
    domain::CursorLista cursor(c, f);
    // Rows are fetched 500 at a time until an empty batch comes back, with each batch flushed as
    // it is written.
    for (QList<domain::LinhaLista> lote = cursor.ler(500); !lote.isEmpty(); lote = cursor.ler(500)) {
        for (const domain::LinhaLista &l : lote)
            out() << valor(l.NU_ATENDIMENTO) << '\t' << valor(l.DT_COMPETENCIA) << '\t' << valor(l.CO_QUEX_EXECUTANTE)
                  << '\t' << valor(l.CO_CNS_PACIENTE) << '\t' << valor(l.CO_CPF_PACIENTE) << '\t' << valor(l.DT_INICIO)
                  << '\t' << valor(l.DT_FIM) << '\t' << valor(l.FL_ERRO) << '\t' << l.acoes << '\t'
                  << valor(l.NM_PACIENTE) << '\n';
        out() << Qt::flush;
    }
    err() << "Total de Atendimentos: " << total << Qt::endl;
    return Done;
}

}  // namespace

QList<Comando> ComandosCapture()
{
    Comando mostrar{QStringLiteral("show-record"),
                    QStringLiteral("--instrument AD|PSI NUMERO AAAAMM QUEX PACIENTE AAAAMMDD"),
                    {QStringLiteral("mostra um atendimento gravado: cabeçalho, ações e erros"),
                     QStringLiteral("(PACIENTE com menos de 12 dígitos é um CPF, senão um CNS)")},
                    {},
                    true,
                    true,
                    chaveValida,
                    showRecord};
    // The right is that of the instrument's capture item.
    mostrar.itemMenuDosArgumentos = [](const QStringList &a) {
        // The second argument picks the right: PSI needs the psychosocial capture item, and
        // anything else needs the AD one.
        return a.value(1) == QLatin1String("PSI") ? QStringLiteral("AtendimentoPsicossocial1")
                                                  : QStringLiteral("ServiodeAtenoDomiciliar21");
    };
    // The validator passes a fixed month because it only checks the shape of the options; at run
    // time the session's month is used.
    Comando listar{QStringLiteral("list-records"),
                   QStringLiteral("--instrument AD|PSI [--month AAAAMM|all] [--quex QUEX] [--patient CNS|CPF] "
                                  "[--start AAAAMMDD] [--errors S|N]"),
                   {QStringLiteral("lista os atendimentos do instrumento como a lista da janela os mostra"),
                    QStringLiteral("(mês: o de processamento quando omitido; --errors S somente com erros, N somente "
                                   "sem erros)")},
                   {},
                   true,
                   true,
                   [](const QStringList &a) { return filtroDaLista(a, QStringLiteral("202401")).has_value(); },
                   listRecords};
    listar.itemMenuDosArgumentos = [](const QStringList &a) {
        // --instrument may stand anywhere among the options, so it is searched for; when absent
        // the AD item is used, though validation rejects that case.
        const qsizetype i = a.indexOf(QStringLiteral("--instrument"));
        return i >= 0 && a.value(i + 1) == QLatin1String("PSI") ? QStringLiteral("AtendimentoPsicossocial1")
                                                                : QStringLiteral("ServiodeAtenoDomiciliar21");
    };
    return {mostrar, listar};
}

}  // namespace cli
