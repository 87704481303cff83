// libFuzzer target over the value rules and the Windows-1252 codec: any
// bytes, read as a typed or file text, must never crash, hang or trip a
// sanitizer, and the rules' invariants must hold.
#include "core/base/Win1252.h"
#include "core/domain/ValueRules.h"

#include <cstdint>
#include <cstdlib>

using namespace domain;

namespace {

// abort ends the process abnormally, which libFuzzer records as a crash and saves the input that
// caused it.
void require(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Decoding any byte sequence and encoding it again must reproduce the bytes exactly, so each
    // of the 256 byte values must survive the round trip.
    require(win1252::encode(win1252::decode(bytes)) == bytes);
    const QString t = win1252::decode(bytes);
    // The first byte read as signed (-128..127) times 37, giving -4736..4699; byte 0xFF gives -37
    // and an empty input gives 0. This pushes month sums and widths well past their usual ranges.
    const qint64 n = size ? qint64(int8_t(data[0])) * 37 : 0;

    CnsValido(t);
    CnsProvisorioValido(t);
    CpfValido(t);
    CodigoEstabelecimentoValido(t);
    CalcularDigitoPesos(t, int(size % 16), t);
    CalcularDigitoProcedimento(t);
    const QString d98 = ConsistirDigitoProcedimento(t);
    require(d98 == QLatin1String("0") || d98 == QLatin1String("98"));
    const QString c106 = ConsistirCodigoProcedimento(t);
    require(c106 == QLatin1String("0") || c106 == QLatin1String("106"));
    CalcularDigitoAutorizacao(t);
    // The authorization check gets the input's own first six characters as its second argument, so
    // both arguments vary with the same bytes.
    const QString a14 = ConsistirNumeroAutorizacao(t, t.left(6));
    require(a14.isEmpty() || a14 == QLatin1String("14"));

    const QString ymd = DataParaAnoMesDia(t);
    require(ymd.isEmpty() || ymd.size() == 8);
    DataParaDiaMesAno(t);
    FormatarCompetencia(t);
    DesformatarCompetencia(t);
    const QString later = SomarMesesCompetencia(t, n);
    // Whenever adding n months gives a result, it must be six characters long and subtracting n
    // must give back the original text. Inputs the function rejects must yield an empty string.
    require(later.isEmpty() || (later.size() == 6 && SomarMesesCompetencia(later, -n) == t));
    CalcularIdade(t, t.mid(int(size / 2)));
    UltimoDiaDoMes(t);
    DataValida(t);

    FormatarCpf(t);
    RetirarMascaraCpf(t);
    FormatarCep(t);
    RetirarMascaraCep(t);
    ObterCodigoUf(t);
    ConverterValorMonetario(t);
    const QString control = CalcularCampoControle(t);
    // Whatever the input, the control field is four characters, compared as text between "1111"
    // and "2221".
    require(control.size() == 4 && control >= QLatin1String("1111") && control <= QLatin1String("2221"));

    // In C++ n % 40 keeps the sign of n, so these widths range from -39 to 39. Negative widths are
    // exercised too.
    CompletarAEsquerda(t, int(n % 40), t.left(2));
    CompletarADireita(t, int(n % 40), t.left(2));
    // The count is -1..3, so a negative repeat count is also exercised.
    ReplicarTexto(t.left(8), int(size % 5) - 1);
    CompletarComZeros(int(n % 40), t);
    FormatarInteiroZeros(n, int(size % 20));
    SomenteDigitos(t);
    TextoVazio(t);
    AparaTexto(t);
    SubstituirPrimeira(t, t.left(1), t.right(2));
    RetirarPontuacao(t);
    RemoverAcentos(t);
    RemoverAcentosMaiusculas(t);
    const QString clean = RemoverCaracteresEspeciais(t);
    // Special characters are replaced one for one, not removed: the length is kept and every
    // character left is a space or lies in 40..125.
    require(clean.size() == t.size());
    for (QChar c : clean)
        require(c == u' ' || (c.unicode() >= 40 && c.unicode() <= 125));
    return 0;
}
