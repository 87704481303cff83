// Commands over the care records keyed in the capture windows.
#include "cli/Commands.h"

#include "core/app/DataModule.h"
#include "core/domain/CareRecordEntry.h"
#include "core/domain/ValueRules.h"

#include <QDate>
#include <QRegularExpression>

namespace cli {
namespace {

bool digitos(const QString &s, int minimo, int maximo)
{
    return s.size() >= minimo && s.size() <= maximo && domain::SomenteDigitos(s);
}

// --instrument AD|PSI NUMBER YYYYMM QUEX PATIENT YYYYMMDD
bool chaveValida(const QStringList &a)
{
    if (a.size() != 7 || a[0] != QLatin1String("--instrument")
        || (a[1] != QLatin1String("AD") && a[1] != QLatin1String("PSI")))
        return false;
    const int mes = a[3].mid(4).toInt();
    return digitos(a[2], 1, 15) && digitos(a[3], 6, 6) && mes >= 1 && mes <= 12 && digitos(a[4], 1, 7)
           && digitos(a[5], 1, 15) && digitos(a[6], 8, 8)
           && QDate::fromString(a[6], QStringLiteral("yyyyMMdd")).isValid();
}

// A patient under 12 digits is a CPF, otherwise a CNS; the other document is zeros.
domain::ChaveAtendimento chave(const QStringList &a)
{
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
    const QList<QPair<QString, QString>> cabecalho = domain::LerColunasCabecalho(c, k);
    if (cabecalho.isEmpty()) {
        err() << "ATENDIMENTO NÃO ENCONTRADO!" << Qt::endl;
        return Refused;
    }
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
    out() << Qt::flush;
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
        return a.value(1) == QLatin1String("PSI") ? QStringLiteral("AtendimentoPsicossocial1")
                                                  : QStringLiteral("ServiodeAtenoDomiciliar21");
    };
    return {mostrar};
}

}  // namespace cli
