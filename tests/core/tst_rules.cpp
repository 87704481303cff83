/*
 * Checks the domain value rules and the Windows-1252 codec against hand-worked cases: check digits
 * for CNS, CPF, establishment, procedure and authorization numbers, date and competência
 * conversions, age, money parsing and display, control numbers, padding and text cleaning. Each
 * name_data slot builds a table of named rows, and its partner slot reads the row's columns with
 * QFETCH, so the column types and order in addColumn must match what the partner fetches. Some
 * partner slots also make fixed checks that do not depend on the row, and these repeat once per
 * row. No state is shared between slots.
 */
#include "core/base/Win1252.h"
#include "core/domain/ValueRules.h"

#include <QTest>

using namespace domain;

// Expected values below were worked out by hand from the rules (weighted sums
// written out in the comments), not taken from the code.
class TstRules : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each name_data slot before its partner of the same name, then runs the partner
    // once per row it added.
    void cns_data();
    void cns();
    void cpf_data();
    void cpf();
    void establishment_data();
    void establishment();
    void procedureDigit_data();
    void procedureDigit();
    void procedureChecks_data();
    void procedureChecks();
    void authorization_data();
    void authorization();
    void dateConversions_data();
    void dateConversions();
    void competencias_data();
    void competencias();
    void age_data();
    void age();
    void lastDayOfMonth_data();
    void lastDayOfMonth();
    // formats, padding and codec have no table and run once, each holding its own fixed
    // comparisons.
    void formats();
    void money_data();
    void money();
    void moneyShown_data();
    void moneyShown();
    void controlNumber_data();
    void controlNumber();
    void padding();
    void cleaning_data();
    void cleaning();
    void codec();
};

// Each row pairs a CNS string with whether CnsValido must accept it; besides the check sums, rows
// cover lengths other than 15, non-digits, blanks and empty input.
void TstRules::cns_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("cns");
    QTest::addColumn<bool>("valid");
    // 1,2,3,4,5,6,7,8,9,0,1 weighted 15..5: 440, remainder 0, digit 0.
    QTest::newRow("definitive, remainder 0") << "123456789010000" << true;
    // The first eleven digits are unchanged, so the suffix worked out above is still 0000 and an
    // ending of 0001 cannot match.
    QTest::newRow("one digit changed") << "123456789010001" << false;
    // A first digit of 2 raises the weighted sum by 15 to 455; 455 mod 11 = 4, so the digit would
    // be 7 and the suffix 0000 no longer fits.
    QTest::newRow("first digit changed") << "223456789010000" << false;
    // 1,0..0,1: 15+5 = 20, remainder 9, digit 2.
    QTest::newRow("definitive, digit 2") << "100000000010002" << true;
    // 1,0..0,6: 15+30 = 45, remainder 1 -> digit would be 10: 47 mod 11 = 3, "001" and 8.
    QTest::newRow("definitive, the 001 form") << "100000000060018" << true;
    // The same eleven digits with the plain 000 form are refused: only the ending 0018 is
    // accepted.
    QTest::newRow("the 000 form where 001 is due") << "100000000060008" << false;
    // 8 x 15 = 120, plus 1 x 1 = 121 = 11 x 11.
    QTest::newRow("provisional 8") << "800000000000001" << true;
    // The last digit has weight 1, so 120 + 2 = 122, which is not a multiple of 11.
    QTest::newRow("provisional 8 broken") << "800000000000002" << false;
    // 9 x 15 + 4 x 2 = 143 = 11 x 13; the definitive rule would want ...008.
    QTest::newRow("provisional 9 only") << "900000000000040" << true;
    // 143 + 1 = 144 is not a multiple of 11.
    QTest::newRow("provisional 9 broken") << "900000000000041" << false;
    // 1 x 15 + 3 x 2 + 1 = 22 passes the provisional sum, but a 1 is definitive only.
    QTest::newRow("provisional sum, first digit 1") << "100000000000031" << false;
    // A weighted sum of 0 is a multiple of 11, yet the row expects an all-zero number to be
    // refused.
    QTest::newRow("fifteen zeros") << "000000000000000" << false;
    QTest::newRow("fourteen digits") << "12345678901000" << false;
    QTest::newRow("sixteen digits") << "1234567890100000" << false;
    QTest::newRow("letters") << "12345678901000A" << false;
    // Fifteen blanks have the right length but no digits.
    QTest::newRow("blank") << "               " << false;
    QTest::newRow("empty") << "" << false;
    // clang-format on
}

void TstRules::cns()
{
    QFETCH(QString, cns);
    QFETCH(bool, valid);
    QCOMPARE(CnsValido(cns), valid);
}

// The first CPF check digit comes from the nine base digits weighted 10 down to 2, the second from
// ten digits weighted 11 down to 2, as the row comments work out.
void TstRules::cpf_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<bool>("valid");
    // 529982247: 295 mod 11 = 9 -> 2; 347 mod 11 = 6 -> 5.
    QTest::newRow("valid") << "52998224725" << true;
    // The last digit is 4 where the worked sum gives 5.
    QTest::newRow("second digit wrong") << "52998224724" << false;
    // The first check digit is 3 where 295 mod 11 gives 2.
    QTest::newRow("first digit wrong") << "52998224735" << false;
    // Blanks around the number are expected to be ignored, while the masked row below is refused,
    // so punctuation is not stripped here.
    QTest::newRow("blanks around") << " 52998224725 " << true;
    // 100000001: 10 + 2 = 12, remainder 1 -> 10 -> 0; 11 + 3 + 0 = 14, remainder 3 -> 8.
    QTest::newRow("first check digit 10 becomes 0") << "10000000108" << true;
    // Eleven ones pass both sums (54 mod 11 = 10 gives 1, 65 mod 11 = 10 gives 1), and eleven
    // zeros give remainder 0 and digit 0 twice, so these rows show that repeated-digit numbers are
    // refused beyond the arithmetic.
    QTest::newRow("eleven ones") << "11111111111" << false;
    QTest::newRow("eleven zeros") << "00000000000" << false;
    QTest::newRow("ten digits") << "5299822472" << false;
    // Masks are removed by RetirarMascaraCpf, checked in formats, not by CpfValido.
    QTest::newRow("masked") << "529.982.247-25" << false;
    QTest::newRow("letters") << "5299822472X" << false;
    // clang-format on
}

void TstRules::cpf()
{
    QFETCH(QString, cpf);
    QFETCH(bool, valid);
    QCOMPARE(CpfValido(cpf), valid);
}

// Six digits are weighted 7 down to 2; as the rows work out, remainders 0 and 1 both give the
// digit 0, otherwise the digit is 11 minus the remainder.
void TstRules::establishment_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    // 7+12+15+16+15+12 = 77, remainder 0 -> 0.
    QTest::newRow("remainder 0") << "1234560" << true;
    // 77 has remainder 0, which calls for 0, not 1.
    QTest::newRow("wrong digit") << "1234561" << false;
    // 000001: 2 -> 11-2 = 9.
    QTest::newRow("digit 9") << "0000019" << true;
    // 000006: 12, remainder 1 -> 0.
    QTest::newRow("remainder 1") << "0000060" << true;
    // 000005: 10 -> 11-10 = 1.
    QTest::newRow("remainder 10") << "0000051" << true;
    // With only six digits the check digit is missing.
    QTest::newRow("six digits") << "123456" << false;
    QTest::newRow("letters") << "12345A0" << false;
    // clang-format on
}

void TstRules::establishment()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(CodigoEstabelecimentoValido(code), valid);
}

// CalcularDigitoProcedimento returns the code with one character appended; characters 2 to 9 are
// weighted 9 down to 2 and, per the rows, a remainder of 0 or 1 gives 0, otherwise 11 minus the
// remainder.
void TstRules::procedureDigit_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("withDigit");
    // From the second character: 3x9 + 1x7 + 1x5 + 1x2 = 41, remainder 8 -> 3.
    QTest::newRow("plain") << "030101001" << "0301010013";
    // Only the first character differs, and it carries no weight, so the appended digit stays 3.
    QTest::newRow("the first character does not count") << "930101001" << "9301010013";
    // The blank takes no weight, so the eight digits after it still get weights 9 to 2; the blank
    // is kept in the output.
    QTest::newRow("blank skipped without a weight") << "0 30101001" << "0 301010013";
    // 1x9 + 1x2 = 11, remainder 0.
    QTest::newRow("remainder 0") << "010000001" << "0100000010";
    // 6x2 = 12, remainder 1.
    QTest::newRow("remainder 1") << "000000006" << "0000000060";
    // A letter among the weighted characters makes the function append X instead of a digit.
    QTest::newRow("letter") << "03010A001" << "03010A001X";
    // clang-format on
}

void TstRules::procedureDigit()
{
    QFETCH(QString, code);
    QFETCH(QString, withDigit);
    QCOMPARE(CalcularDigitoProcedimento(code), withDigit);
}

// ConsistirDigitoProcedimento is expected to return "0" when the tenth character matches the
// computed digit and "98" otherwise; ConsistirCodigoProcedimento returns "0" or "106".
void TstRules::procedureChecks_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("digit");
    QTest::addColumn<QString>("code106");
    QTest::newRow("valid") << "0301010013" << "0" << "0";
    // A wrong check digit alone fails only the digit check; the code check still passes.
    QTest::newRow("wrong digit") << "0301010014" << "98" << "0";
    // 000 in positions 7 to 9 fails the code check; the digit check fails too, since 030101000
    // sums to 27 + 7 + 5 = 39, remainder 6, digit 5, not 0.
    QTest::newRow("000 in 7 to 9") << "0301010000" << "98" << "106";
    // Non-digits, short and empty codes fail both checks.
    QTest::newRow("letters") << "03010100X3" << "98" << "106";
    QTest::newRow("short") << "03010" << "98" << "106";
    QTest::newRow("empty") << "" << "98" << "106";
    // clang-format on
}

void TstRules::procedureChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, digit);
    QFETCH(QString, code106);
    QCOMPARE(ConsistirDigitoProcedimento(code), digit);
    QCOMPARE(ConsistirCodigoProcedimento(code), code106);
}

// ConsistirNumeroAutorizacao returns an empty string when the number is accepted and "14"
// otherwise; per the rows, acceptance depends on the check digit, the fifth character, a leading
// 99 and the competência.
void TstRules::authorization_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("competencia");
    QTest::addColumn<QString>("result");
    QTest::newRow("fifth 2") << "3513200000002" << "202401" << "";
    // Only the last digit differs from the accepted row above.
    QTest::newRow("fifth 2, wrong digit") << "3513200000003" << "202401" << "14";
    QTest::newRow("remainder 10 gives 0") << "3513200000080" << "202401" << "";
    QTest::newRow("fifth 4 from 99") << "9901400000008" << "202401" << "";
    // Per these rows, a fifth character of 4 is accepted only after the prefix 99, and a fifth
    // character of 2 is refused with it.
    QTest::newRow("fifth 4 not from 99") << "3514400000000" << "202401" << "14";
    QTest::newRow("fifth 2 from 99") << "9901200000000" << "202401" << "14";
    QTest::newRow("fifth 6 in 200809") << "3513600000009" << "200809" << "";
    // The same number one competência earlier is refused, so 200809 is the first competência that
    // accepts a fifth character of 6.
    QTest::newRow("fifth 6 in 200808") << "3513600000009" << "200808" << "14";
    QTest::newRow("fifth 3") << "3513300000001" << "202401" << "14";
    QTest::newRow("zeros") << "0000000000000" << "202401" << "14";
    QTest::newRow("twelve digits") << "351320000000" << "202401" << "14";
    QTest::newRow("letters") << "35132000000A2" << "202401" << "14";
    // clang-format on
}

void TstRules::authorization()
{
    QFETCH(QString, number);
    QFETCH(QString, competencia);
    QFETCH(QString, result);
    QCOMPARE(ConsistirNumeroAutorizacao(number, competencia), result);
    // The guard keeps only rows where a digit can be computed: exactly 13 characters and a
    // positive 12-character prefix. toLongLong returns 0 for text with letters, so the letter and
    // zero rows are skipped.
    if (number.size() == 13 && number.left(12).toLongLong() > 0)
        QCOMPARE(CalcularDigitoAutorizacao(number).size(), 1);
    // A row-independent check, repeated on every row: twelve letters give X.
    QCOMPARE(CalcularDigitoAutorizacao("ABCDEFGHIJKL"), QStringLiteral("X"));
}

// Typed dd/mm/yyyy dates with DataValida's verdict and the yyyymmdd form DataParaAnoMesDia must
// give, which is empty whenever the date is refused.
void TstRules::dateConversions_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");
    QTest::newRow("leap day") << "29/02/2024" << "20240229" << true;
    QTest::newRow("one-digit day and month") << "1/2/2024" << "20240201" << true;
    QTest::newRow("no leap day") << "29/02/2023" << "" << false;
    // 1900 is divisible by 100 but not by 400, so it has no 29 February.
    QTest::newRow("century not leap") << "29/02/1900" << "" << false;
    QTest::newRow("31 April") << "31/04/2024" << "" << false;
    QTest::newRow("iso") << "2024-02-29" << "" << false;
    // Read as day/month, 29 is not a valid month.
    QTest::newRow("month first") << "02/29/2024" << "" << false;
    QTest::newRow("letters") << "aa/bb/cccc" << "" << false;
    QTest::newRow("empty") << "" << "" << false;
    // clang-format on
}

void TstRules::dateConversions()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    QCOMPARE(DataValida(typed), valid);
    QCOMPARE(DataParaAnoMesDia(typed), stored);
    // Round trip: a valid stored date rendered as dd/mm/yyyy and converted back must equal itself.
    if (valid)
        QCOMPARE(DataParaAnoMesDia(DataParaDiaMesAno(stored)), stored);
    // Eight and ten characters pass through unchanged.
    QCOMPARE(DataParaAnoMesDia("20240229"), QStringLiteral("20240229"));
    QCOMPARE(DataParaDiaMesAno("29/02/2024"), QStringLiteral("29/02/2024"));
    // DataParaDiaMesAno formats an eight-digit stored date, and returns an empty string for an
    // impossible date, a seven-character string or an ISO form.
    QCOMPARE(DataParaDiaMesAno("20240229"), QStringLiteral("29/02/2024"));
    QCOMPARE(DataParaDiaMesAno("20230229"), QString());
    QCOMPARE(DataParaDiaMesAno("2024022"), QString());
    QCOMPARE(DataParaDiaMesAno("2024-02-29"), QString());
}

// SomarMesesCompetencia adds n months to a yyyymm string, crossing year ends both ways; a month of
// 13, letters or a short string give an empty result.
void TstRules::competencias_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("to");
    QTest::newRow("back over the year") << "201301" << -3 << "201210";
    QTest::newRow("forward over the year") << "201211" << 2 << "201301";
    QTest::newRow("zero") << "202405" << 0 << "202405";
    QTest::newRow("december to january") << "201212" << 1 << "201301";
    // 202401 plus 24 months is 202601, and one more month is 202602.
    QTest::newRow("25 months") << "202401" << 25 << "202602";
    // One year back from 202401 is 202301, and one more month back is 202212.
    QTest::newRow("minus 13 months") << "202401" << -13 << "202212";
    QTest::newRow("minus 24 months") << "202412" << -24 << "202212";
    QTest::newRow("month 13") << "201313" << 1 << "";
    QTest::newRow("letters") << "20AB01" << 1 << "";
    QTest::newRow("short") << "20241" << 1 << "";
    // clang-format on
}

void TstRules::competencias()
{
    QFETCH(QString, from);
    QFETCH(int, n);
    QFETCH(QString, to);
    QCOMPARE(SomarMesesCompetencia(from, n), to);
    // Each valid row is also checked in reverse: adding -n to the result must give back the start.
    if (!to.isEmpty())
        QCOMPARE(SomarMesesCompetencia(to, -n), from);
    // FormatarCompetencia and DesformatarCompetencia each leave input already in their target form
    // unchanged.
    QCOMPARE(FormatarCompetencia("202401"), QStringLiteral("01/2024"));
    QCOMPARE(FormatarCompetencia("01/2024"), QStringLiteral("01/2024"));
    QCOMPARE(DesformatarCompetencia("01/2024"), QStringLiteral("202401"));
    QCOMPARE(DesformatarCompetencia("202401"), QStringLiteral("202401"));
}

void TstRules::age_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("years");
    // 1460 days / 365 = 4, although the calendar age is 3.
    QTest::newRow("days, not birthdays") << "20000101" << "20031231" << 4;
    QTest::newRow("typed form") << "01/01/2000" << "31/12/2003" << 4;
    QTest::newRow("mixed forms") << "20000101" << "31/12/2003" << 4;
    // 364 days over 365 gives 0 years.
    QTest::newRow("364 days") << "20230101" << "20231231" << 0;
    // Reversed dates span 1461 days, since 2000 is a leap year; -1461 over 365 is -4.
    QTest::newRow("backwards") << "20040101" << "20000101" << -4;
    // An impossible date such as 30 February, or an empty one, gives 0 years.
    QTest::newRow("bad date") << "20000230" << "20031231" << 0;
    QTest::newRow("empty") << "" << "20031231" << 0;
    // clang-format on
}

void TstRules::age()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, years);
    QCOMPARE(CalcularIdade(a, b), years);
}

// UltimoDiaDoMes takes stored or typed dates; 1900 and 2000 cover the century leap rules, and
// month 13 gives 0.
void TstRules::lastDayOfMonth_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("day");
    QTest::newRow("leap february") << "20240210" << 29;
    QTest::newRow("february") << "20230210" << 28;
    QTest::newRow("1900") << "19000201" << 28;
    QTest::newRow("2000") << "20000201" << 29;
    QTest::newRow("december") << "20241215" << 31;
    QTest::newRow("april, typed") << "10/04/2024" << 30;
    QTest::newRow("invalid") << "20241315" << 0;
    // clang-format on
}

void TstRules::lastDayOfMonth()
{
    QFETCH(QString, date);
    QFETCH(int, day);
    QCOMPARE(UltimoDiaDoMes(date), day);
}

// FormatarCpf separates the groups with dashes, while RetirarMascaraCpf accepts the dotted mask;
// both unmask calls return unmasked input unchanged, and ObterCodigoUf gives XX for an unknown or
// empty abbreviation.
void TstRules::formats()
{
    QCOMPARE(FormatarCpf("52998224725"), QStringLiteral("529-982-247-25"));
    QCOMPARE(RetirarMascaraCpf("529.982.247-25"), QStringLiteral("52998224725"));
    QCOMPARE(RetirarMascaraCpf("52998224725"), QStringLiteral("52998224725"));
    QCOMPARE(FormatarCep("01001000"), QStringLiteral("01001-000"));
    QCOMPARE(RetirarMascaraCep("01001-000"), QStringLiteral("01001000"));
    QCOMPARE(RetirarMascaraCep("01001000"), QStringLiteral("01001000"));
    QCOMPARE(ObterCodigoUf("SP"), QStringLiteral("35"));
    QCOMPARE(ObterCodigoUf("DF"), QStringLiteral("53"));
    QCOMPARE(ObterCodigoUf("TO"), QStringLiteral("17"));
    QCOMPARE(ObterCodigoUf("BR"), QStringLiteral("XX"));
    QCOMPARE(ObterCodigoUf(""), QStringLiteral("XX"));
}

// Text uses a dot for thousands and a comma for decimals; a string of plain digits is read as
// cents, so 123456 is 1234.56. Letters, nan, inf, exponent, hexadecimal and empty input all give
// 0.
void TstRules::money_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("with separators") << "1.234,56" << 1234.56;
    QTest::newRow("digits") << "123456" << 1234.56;
    QTest::newRow("cents") << "0,05" << 0.05;
    QTest::newRow("letters") << "12a" << 0.0;
    QTest::newRow("signed") << "-1.234,56" << -1234.56;
    QTest::newRow("nan") << "nan" << 0.0;
    QTest::newRow("inf") << "-inf" << 0.0;
    QTest::newRow("exponent") << "1e5" << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    // clang-format on
}

void TstRules::money()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // For doubles QCOMPARE uses a fuzzy comparison, so 1234.56 need not match bit for bit.
    QCOMPARE(ConverterValorMonetario(text), value);
}

// FormatarValorMonetario turns a dot-decimal string into two decimals with dot thousands and a
// comma; 999.995 rounds up across the thousand, -0.00 loses its sign, and text that is not a
// number comes back unchanged.
void TstRules::moneyShown_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("shown");
    QTest::newRow("thousands") << "31328.08" << "31.328,08";
    QTest::newRow("millions") << "1234567.5" << "1.234.567,50";
    QTest::newRow("whole") << "7" << "7,00";
    QTest::newRow("negative") << "-1000.10" << "-1.000,10";
    QTest::newRow("rounded up") << "999.995" << "1.000,00";
    QTest::newRow("zero") << "-0.00" << "0,00";
    QTest::newRow("not a number") << "abc" << "abc";
    // clang-format on
}

void TstRules::moneyShown()
{
    QFETCH(QString, decimal);
    QFETCH(QString, shown);
    QCOMPARE(FormatarValorMonetario(decimal), shown);
}

// As the rows show, CalcularCampoControle sums the Windows-1252 byte values of the text, takes the
// sum mod 1111 and adds 1111, so the result always has four digits, from 1111 for empty text to
// 2221.
void TstRules::controlNumber_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("control");
    QTest::newRow("empty") << "" << "1111";
    QTest::newRow("A") << "A" << "1176";                    // 65
    QTest::newRow("Ç") << QStringLiteral("Ç") << "1310";     // byte 199
    QTest::newRow("euro sign is byte 128") << QStringLiteral("€") << "1239";
    QTest::newRow("wraps at 1111") << QStringLiteral("ÿÿÿÿÿ") << "1275";  // 1275 mod 1111 = 164
    QTest::newRow("top of the range") << QString(4, QChar(0xFF)) + u'Z' << "2221";  // 4 x 255 + 90 = 1110
    // clang-format on
}

void TstRules::controlNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, control);
    QCOMPARE(CalcularCampoControle(text), control);
}

// Padding also truncates: CompletarAEsquerda keeps the first 15 of 18 characters, not the last.
void TstRules::padding()
{
    QCOMPARE(CompletarAEsquerda("123456789012345678", 15, "0"), QStringLiteral("123456789012345"));
    QCOMPARE(CompletarAEsquerda("12", 5, "0"), QStringLiteral("00012"));
    QCOMPARE(CompletarADireita("AB", 4, " "), QStringLiteral("AB  "));
    QCOMPARE(CompletarADireita("ABCDEF", 4, " "), QStringLiteral("ABCD"));
    QCOMPARE(CompletarAEsquerda("", 0, "0"), QString());
    // CompletarComZeros trims blanks before padding and never shortens longer input;
    // FormatarInteiroZeros likewise keeps a wider number whole.
    QCOMPARE(CompletarComZeros(5, " 12 "), QStringLiteral("00012"));
    QCOMPARE(CompletarComZeros(2, "12345"), QStringLiteral("12345"));
    QCOMPARE(FormatarInteiroZeros(7, 3), QStringLiteral("007"));
    QCOMPARE(FormatarInteiroZeros(1234, 2), QStringLiteral("1234"));
    // ReplicarTexto appends n more copies, so n = 2 yields three copies and n = 0 the text once.
    QCOMPARE(ReplicarTexto("ab", 2), QStringLiteral("ababab"));
    QCOMPARE(ReplicarTexto("ab", 0), QStringLiteral("ab"));
    // SomenteDigitos is false for empty text and for any non-digit, blanks included.
    QVERIFY(SomenteDigitos("0123"));
    QVERIFY(!SomenteDigitos(""));
    QVERIFY(!SomenteDigitos(" 1"));
    QVERIFY(!SomenteDigitos("12a"));
    QVERIFY(TextoVazio(" \t "));
    QVERIFY(!TextoVazio(" a "));
    QCOMPARE(AparaTexto("  a b \r\n"), QStringLiteral("a b"));
    // Only the first match is replaced, and an empty search text changes nothing.
    QCOMPARE(SubstituirPrimeira("a-b-c", "-", "+"), QStringLiteral("a+b-c"));
    QCOMPARE(SubstituirPrimeira("abc", "", "+"), QStringLiteral("abc"));
    QCOMPARE(RetirarPontuacao("529.982.247-25"), QStringLiteral("52998224725"));
    // Apostrophes, commas, slashes and blanks are removed along with dots and dashes.
    QCOMPARE(RetirarPontuacao("D'AVILA, N/A"), QStringLiteral("DAVILANA"));
}

// Each row feeds the same text to three cleaners: RemoverCaracteresEspeciais, which also turns
// symbols and controls into blanks, RemoverAcentos, which only strips accents, and
// RemoverAcentosMaiusculas.
void TstRules::cleaning_data()
{
    // Hand-aligned cases.
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("especiais");
    QTest::addColumn<QString>("acentos");
    QTest::addColumn<QString>("maiusculas");
    // The apostrophe becomes a blank only in the special-character cleaner.
    QTest::newRow("apostrophe and accents") << QStringLiteral("JOSÉ D'ÁVILA") << "JOSE D AVILA" << "JOSE D'AVILA"
                                            << "JOSE D'AVILA";
    QTest::newRow("í and Í become i and I") << QStringLiteral("MARÍLIA") << "MARILIA" << "MARILIA" << "MARILIA";
    QTest::newRow("í in a kit's text") << QStringLiteral("CARDÍACA TÍBIA") << "CARDIACA TIBIA" << "CARDIACA TIBIA"
                                       << "CARDIACA TIBIA";
    // º and ª become o and a only in the special-character cleaner; the others keep them.
    QTest::newRow("ordinals and cedilla") << QStringLiteral("AÇÃO Nº 5ª") << "ACAO No 5a" << QStringLiteral("ACAO Nº 5ª")
                                          << QStringLiteral("ACAO Nº 5ª");
    // §, ~, # and ! become blanks, while parentheses and braces are kept.
    QTest::newRow("symbols") << QStringLiteral("A§B~C#D!E(F)G{H}") << "A B C D E(F)G{H}" << QStringLiteral("A§B~C#D!E(F)G{H}")
                             << QStringLiteral("A§B~C#D!E(F)G{H}");
    QTest::newRow("controls") << QStringLiteral("A\tB\x01") << "A B " << QStringLiteral("A\tB\x01") << QStringLiteral("A\tB\x01");
    // The lower-case sets differ: the first cleaner turns ä, ë, ñ, Ñ and ÿ into blanks, the second
    // maps every letter, and the third upper-cases à, ç, é and õ, turns Ñ into N, and leaves ä, ë,
    // ñ, ü and ÿ as they are.
    QTest::newRow("lower case") << QStringLiteral("àäçéëñÑõüÿ") << "a ce   ou " << "aaceenNouy" << QStringLiteral("AäCEëñNOüÿ");
    // clang-format on
}

void TstRules::cleaning()
{
    QFETCH(QString, text);
    QFETCH(QString, especiais);
    QFETCH(QString, acentos);
    QFETCH(QString, maiusculas);
    QCOMPARE(RemoverCaracteresEspeciais(text), especiais);
    QCOMPARE(RemoverAcentos(text), acentos);
    QCOMPARE(RemoverAcentosMaiusculas(text), maiusculas);
}

void TstRules::codec()
{
    // Every byte survives decode and encode, the five undefined ones included.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    // Decoding all 256 bytes and encoding them back must reproduce them exactly, so no two bytes
    // may decode to the same character.
    QCOMPARE(win1252::encode(win1252::decode(all)), all);
    QCOMPARE(win1252::decode(QByteArray("\x80\x8A\x93\x94\x99\xE7")), QStringLiteral("€Š“”™ç"));
    // An undefined byte such as 0x81 decodes to the code point of the same value, which the full
    // round trip above depends on.
    QCOMPARE(win1252::decode(QByteArray("\x81")).at(0).unicode(), char16_t(0x81));
    QCOMPARE(win1252::encode(QStringLiteral("ção€…")), QByteArray("\xE7\xE3o\x80\x85"));
    // Outside the code page.
    QCOMPARE(win1252::encode(QStringLiteral("Ā✓")), QByteArray("??"));
}

// QTEST_GUILESS_MAIN supplies a main that runs every slot without a GUI application; the moc
// include provides the Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TstRules)
#include "tst_rules.moc"
