/*
 * Pure value rules with no database access: check digits of the card, CPF, establishment,
 * procedure and authorization numbers; conversions between the "DD/MM/YYYY", "YYYYMMDD", "YYYYMM"
 * and "MM/YYYY" forms; masks, money amounts, padding, trimming and accent removal. The functions
 * do not depend on each other's state. They share only the file-local digit helpers and static
 * lookup tables built on first use. Checks answer text codes the way the reference checks do: "0"
 * or empty for a pass, depending on the function.
 */
#include "core/domain/ValueRules.h"

#include "core/base/Win1252.h"

#include <QHash>
#include <QRegularExpression>

namespace domain {
namespace {

// True for the empty text as well, so callers that need at least one digit test the size first, as
// SomenteDigitos does.
bool allDigits(const QString &t)
{
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Meaningful only for '0' to '9'; every caller checks the characters with allDigits or a range
// test before calling it.
int digit(QChar c) { return c.unicode() - u'0'; }

// Rule 11: s mod 11 below 2 gives 0, otherwise 11 minus the remainder.
int mod11Digit(qint64 s)
{
    // Example: a sum of 25 leaves remainder 3 and gives digit 8; sums leaving 0 or 1 give 0.
    const qint64 r = s % 11;
    return r < 2 ? 0 : int(11 - r);
}

}  // namespace

// --- Identifiers -----------------------------------------------------------

bool CnsProvisorioValido(const QString &cns)
{
    // Weights run from 15 on the first digit down to 1 on the last, and the whole weighted sum
    // must be a multiple of 11.
    if (cns.size() != 15 || !allDigits(cns))
        return false;
    int s = 0;
    for (int i = 0; i < 15; ++i)
        s += digit(cns[i]) * (15 - i);
    return s % 11 == 0;
}

bool CnsValido(const QString &cns)
{
    // An all-zero number has fifteen digits but is refused here.
    if (cns.trimmed().isEmpty() || cns.size() != 15 || !allDigits(cns) || cns.toLongLong() == 0)
        return false;
    const QChar first = cns[0];
    // Numbers starting with 7, 8 or 9 that fail the provisional rule still get the definitive rule
    // below.
    if ((first == u'7' || first == u'8' || first == u'9') && CnsProvisorioValido(cns))
        return true;
    // Definitive rule: weights 15 to 5 over the first eleven digits, and the last four digits are
    // derived from them. When the remainder is 1, dv would be 10; then (s + 2) % 11 is 3, so the
    // suffix is always "0018". Otherwise it is "000" plus dv.
    int s = 0;
    for (int i = 0; i < 11; ++i)
        s += digit(cns[i]) * (15 - i);
    const int r = s % 11;
    const int dv = r == 0 ? 0 : 11 - r;
    QString expected = cns.left(11);
    if (dv == 10)
        expected += QStringLiteral("001") + QString::number(11 - (s + 2) % 11);
    else
        expected += QStringLiteral("000") + QString::number(dv);
    return cns == expected;
}

bool CpfValido(const QString &cpf)
{
    const QString v = cpf.trimmed();
    if (v.size() != 11 || !allDigits(v))
        return false;
    bool allEqual = true;
    // Only the nine base digits are compared with the first, so a number whose base digits are all
    // equal is refused whatever its check digits.
    for (int i = 1; i < 9; ++i)
        allEqual = allEqual && v[i] == v[0];
    if (allEqual)
        return false;
    int s = 0;
    for (int i = 0; i < 9; ++i)
        s += digit(v[i]) * (10 - i);
    // First check digit: weights 10 to 2; remainders 0 and 1 give 11 and 10, both turned into 0.
    int d10 = 11 - s % 11;
    if (d10 >= 10)
        d10 = 0;
    s = 0;
    // Second check digit: weights 11 to 3 on the base digits, plus weight 2 on the first check
    // digit.
    for (int i = 0; i < 9; ++i)
        s += digit(v[i]) * (11 - i);
    s += 2 * d10;
    int d11 = 11 - s % 11;
    if (d11 >= 10)
        d11 = 0;
    return digit(v[9]) == d10 && digit(v[10]) == d11;
}

QString CalcularDigitoPesos(const QString &digitos, int n, const QString &pesos)
{
    // Empty when n is not positive or either text has fewer than n leading digits; otherwise the
    // first n digits followed by their rule-11 digit.
    if (n <= 0 || digitos.size() < n || pesos.size() < n || !allDigits(digitos.left(n)) || !allDigits(pesos.left(n)))
        return {};
    qint64 s = 0;
    for (int i = 0; i < n; ++i)
        s += qint64(digit(pesos[i])) * digit(digitos[i]);
    return digitos.left(n) + QString::number(mod11Digit(s));
}

bool CodigoEstabelecimentoValido(const QString &codigo)
{
    // The seventh digit must equal the rule-11 digit of the first six, weighted 7, 6, 5, 4, 3, 2.
    return codigo.size() == 7 && allDigits(codigo)
           && CalcularDigitoPesos(codigo.left(6), 6, QStringLiteral("765432")) == codigo;
}

QString CalcularDigitoProcedimento(const QString &codigo)
{
    // For a nine-character code, characters two to nine take weights 9 down to 2. A non-digit
    // appends 'X', which never matches a real digit.
    qint64 s = 0;
    int weight = 9;
    // The first character does not enter the sum; blanks are skipped
    // without using up a weight.
    for (qsizetype i = 1; i < codigo.size(); ++i) {
        const QChar c = codigo[i];
        if (c == u' ')
            continue;
        if (c < u'0' || c > u'9')
            return codigo + u'X';
        s += qint64(weight) * digit(c);
        --weight;
    }
    return codigo + QString::number(mod11Digit(s));
}

QString ConsistirDigitoProcedimento(const QString &codigo)
{
    // Needs ten leading digits; the tenth must equal the digit recomputed from the first nine.
    if (codigo.size() < 10 || !allDigits(codigo.left(10)))
        return QStringLiteral("98");
    return CalcularDigitoProcedimento(codigo.left(9)).at(9) == codigo[9] ? QStringLiteral("0") : QStringLiteral("98");
}

QString ConsistirCodigoProcedimento(const QString &codigo)
{
    // The whole code must be digits, at least nine of them, and characters seven to nine must not
    // be "000".
    if (codigo.size() < 9 || !allDigits(codigo) || codigo.mid(6, 3) == QLatin1String("000"))
        return QStringLiteral("106");
    return QStringLiteral("0");
}

QString CalcularDigitoAutorizacao(const QString &numero)
{
    const QString first = numero.left(12);
    if (first.size() != 12 || !allDigits(first))
        return QStringLiteral("X");
    // The check digit is the first twelve digits read as a number, modulo 11; remainders 0 and 10
    // both give "0", and a remainder of 7 gives "7".
    const qint64 r = first.toLongLong() % 11;
    return r == 0 || r == 10 ? QStringLiteral("0") : QString::number(r);
}

QString ConsistirNumeroAutorizacao(const QString &numero, const QString &competencia)
{
    const QString erro = QStringLiteral("14");
    if (numero.size() != 13 || !allDigits(numero))
        return erro;
    const QChar quinto = numero[4];
    const bool de99 = numero.left(2) == QLatin1String("99");
    // The fifth digit decides the kind: only 2, 4 or 6. A 4 needs the prefix "99", while 2 and 6
    // forbid it. A 6 is accepted only from competência 200809, compared as "YYYYMM" text.
    if (quinto != u'2' && quinto != u'4' && quinto != u'6')
        return erro;
    if (quinto == u'4' && !de99)
        return erro;
    if ((quinto == u'2' || quinto == u'6') && de99)
        return erro;
    if (quinto == u'6' && competencia < QLatin1String("200809"))
        return erro;
    if (numero.toLongLong() <= 0)
        return erro;
    if (CalcularDigitoAutorizacao(numero) != numero.mid(12, 1))
        return erro;
    // Empty means valid; every failure answers "14".
    return {};
}

// --- Dates and competências -------------------------------------------------

QDate LerData(const QString &data)
{
    // One- or two-digit day and month and a four-digit year; an impossible date such as 31/02
    // yields an invalid QDate.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = re.match(data.trimmed());
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

QDate LerDataAnoMesDia(const QString &data)
{
    if (data.size() != 8 || !allDigits(data))
        return {};
    return QDate(data.left(4).toInt(), data.mid(4, 2).toInt(), data.mid(6, 2).toInt());
}

bool DataValida(const QString &data) { return LerData(data).isValid(); }

QString DataParaAnoMesDia(const QString &data)
{
    // Already stored form; a typed "1/2/2024" is eight characters too, and converted.
    if (data.size() == 8 && allDigits(data))
        return data;
    const QDate d = LerData(data);
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString DataParaDiaMesAno(const QString &data)
{
    // Any ten-character text with slashes in the third and sixth places is returned as it is,
    // without checking the date.
    if (data.size() == 10 && data[2] == u'/' && data[5] == u'/')
        return data;
    const QDate d = LerDataAnoMesDia(data);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString FormatarCompetencia(const QString &competencia)
{
    // "202403" becomes "03/2024"; any other length is returned unchanged. DesformatarCompetencia
    // reverses it.
    if (competencia.size() != 6)
        return competencia;
    return competencia.mid(4, 2) + u'/' + competencia.left(4);
}

QString DesformatarCompetencia(const QString &competencia)
{
    if (competencia.size() != 7 || competencia[2] != u'/')
        return competencia;
    return competencia.mid(3, 4) + competencia.left(2);
}

QString SomarMesesCompetencia(const QString &competencia, qint64 n)
{
    if (competencia.size() != 6 || !allDigits(competencia))
        return {};
    // Example: "202311" plus 3 gives total 2023*12 + 10 + 3 = 24289, that is year 2024 and
    // remainder 1, so "202402". Results outside years 0 to 9999 answer empty.
    const qint64 ano = competencia.left(4).toInt();
    const qint64 mes = competencia.mid(4, 2).toInt();
    if (mes < 1 || mes > 12)
        return {};
    // Stepping one month at a time is the same as counting months since year 0.
    qint64 total = ano * 12 + (mes - 1) + n;
    if (total < 0 || total >= 10000 * 12)
        return {};
    return QStringLiteral("%1%2").arg(total / 12, 4, 10, QLatin1Char('0')).arg(total % 12 + 1, 2, 10, QLatin1Char('0'));
}

namespace {

// Texts shorter than nine characters are read as "YYYYMMDD", longer ones as "DD/MM/YYYY".
QDate readEitherForm(const QString &d) { return d.size() < 9 ? LerDataAnoMesDia(d) : LerData(d); }

}  // namespace

int CalcularIdade(const QString &a, const QString &b)
{
    const QDate da = readEitherForm(a), db = readEitherForm(b);
    if (!da.isValid() || !db.isValid())
        return 0;
    // Whole days divided by 365, with no leap-year adjustment; negative when b precedes a, and 0
    // when either date is invalid.
    return int(da.daysTo(db) / 365);
}

int UltimoDiaDoMes(const QDate &data) { return data.isValid() ? data.daysInMonth() : 0; }

int UltimoDiaDoMes(const QString &data)
{
    // Eight characters are read as "YYYYMMDD", anything else as "DD/MM/YYYY"; an invalid date
    // gives 0.
    return UltimoDiaDoMes(data.size() == 8 ? LerDataAnoMesDia(data) : LerData(data));
}

// --- Formats ---------------------------------------------------------------

QString FormatarCpf(const QString &cpf)
{
    if (cpf.size() != 11)
        return cpf;
    // "12345678901" becomes "123-456-789-01"; RetirarMascaraCpf takes the same fourteen-character
    // form back.
    return cpf.left(3) + u'-' + cpf.mid(3, 3) + u'-' + cpf.mid(6, 3) + u'-' + cpf.mid(9, 2);
}

QString RetirarMascaraCpf(const QString &cpf)
{
    if (cpf.size() != 14)
        return cpf;
    return cpf.left(3) + cpf.mid(4, 3) + cpf.mid(8, 3) + cpf.mid(12, 2);
}

QString FormatarCep(const QString &cep)
{
    if (cep.size() != 8)
        return cep;
    return cep.left(5) + u'-' + cep.mid(5, 3);
}

QString RetirarMascaraCep(const QString &cep)
{
    if (cep.size() != 9)
        return cep;
    return cep.left(5) + cep.mid(6, 3);
}

QString ObterCodigoUf(const QString &uf)
{
    static const QHash<QString, QString> codes = {
        {"AC", "12"}, {"AL", "27"}, {"AM", "13"}, {"AP", "16"}, {"BA", "29"}, {"CE", "23"}, {"DF", "53"},
        {"ES", "32"}, {"GO", "52"}, {"MA", "21"}, {"MG", "31"}, {"MS", "50"}, {"MT", "51"}, {"PA", "15"},
        {"PB", "25"}, {"PE", "26"}, {"PI", "22"}, {"PR", "41"}, {"RJ", "33"}, {"RN", "24"}, {"RO", "11"},
        {"RR", "14"}, {"RS", "43"}, {"SC", "42"}, {"SE", "28"}, {"SP", "35"}, {"TO", "17"},
    };
    // Unknown or blank abbreviations answer "XX".
    return codes.value(uf.trimmed().toUpper(), QStringLiteral("XX"));
}

double ConverterValorMonetario(const QString &valor)
{
    // Dots and commas are both removed, so the digits are read as cents: "1.234,56" gives 123456
    // and 1234.56, and "12" gives 0.12.
    QString t = valor.trimmed();
    t.remove(u'.');
    t.remove(u',');
    // Digits after an optional sign, nothing else: "nan", "inf" or an
    // exponent are no amount.
    const QStringView digitos = t.startsWith(u'-') || t.startsWith(u'+') ? QStringView(t).mid(1) : QStringView(t);
    if (digitos.isEmpty() || !SomenteDigitos(digitos.toString()))
        return 0.0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v / 100.0 : 0.0;
}

QString CalcularCampoControle(const QString &texto)
{
    qint64 s = 0;
    // Sums the Windows-1252 bytes; the result is always four digits from 1111 to 2221, and "A"
    // (65) gives "1176".
    for (char b : win1252::encode(texto))
        s += static_cast<unsigned char>(b);
    return QString::number(s % 1111 + 1111);
}

// --- Texts -----------------------------------------------------------------

namespace {

// The fill repeated on one side until the length is n; a longer text keeps its first n characters.
QString completar(const QString &texto, int n, const QString &preenchimento, bool aEsquerda)
{
    // A non-positive n gives the empty text. The whole fill is added each round, so a fill longer
    // than one character can pass n: "ab", n 5, fill "xy" on the left gives "xyxyab".
    if (texto.size() >= n)
        return texto.left(qMax(n, 0));
    if (preenchimento.isEmpty())
        return texto;
    QString r = texto;
    while (r.size() < n)
        aEsquerda ? r.prepend(preenchimento) : r.append(preenchimento);
    return r;
}

}  // namespace

QString CompletarAEsquerda(const QString &texto, int n, const QString &preenchimento)
{
    return completar(texto, n, preenchimento, true);
}

QString CompletarADireita(const QString &texto, int n, const QString &preenchimento)
{
    return completar(texto, n, preenchimento, false);
}

// Returns k + 1 copies: k 0 gives the text itself, and k 2 gives three copies.
QString ReplicarTexto(const QString &texto, int k) { return k < 0 ? QString() : texto.repeated(qsizetype(k) + 1); }

QString CompletarComZeros(int n, const QString &texto)
{
    const QString t = texto.trimmed();
    // Trimmed first; a text already n characters or longer is returned trimmed but not cut.
    return QString(qMax<qsizetype>(0, n - t.size()), u'0') + t;
}

QString FormatarInteiroZeros(qint64 valor, int n)
{
    // The sign stays outside the zeros: -5 with n 3 gives "-005".
    const QString digits = QString::number(valor < 0 ? -valor : valor).rightJustified(qMax(n, 0), u'0');
    return valor < 0 ? u'-' + digits : digits;
}

bool SomenteDigitos(const QString &texto) { return !texto.isEmpty() && allDigits(texto); }

// Blank means nothing but characters up to U+0020, controls included.
bool TextoVazio(const QString &texto) { return AparaTexto(texto).isEmpty(); }

QString SemBrancosFinais(const QString &texto)
{
    qsizetype n = texto.size();
    // Only trailing spaces are removed, not tabs or other controls.
    while (n > 0 && texto[n - 1] == u' ')
        --n;
    return texto.left(n);
}

QString AparaTexto(const QString &texto)
{
    qsizetype b = 0, e = texto.size();
    while (b < e && texto[b].unicode() <= u' ')
        ++b;
    while (e > b && texto[e - 1].unicode() <= u' ')
        --e;
    return texto.mid(b, e - b);
}

QString SubstituirPrimeira(const QString &texto, const QString &antigo, const QString &novo)
{
    // An empty search text leaves the text unchanged.
    const qsizetype i = antigo.isEmpty() ? -1 : texto.indexOf(antigo);
    if (i < 0)
        return texto;
    QString r = texto;
    r.replace(i, antigo.size(), novo);
    return r;
}

QString RetirarPontuacao(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    // Drops spaces, apostrophes, commas, slashes, dots and hyphens; every other character stays.
    for (QChar c : texto)
        if (c != u' ' && c != u'\'' && c != u',' && c != u'/' && c != u'.' && c != u'-')
            r += c;
    return r;
}

namespace {

QString mapChars(const QString &texto, const QHash<char16_t, char16_t> &table)
{
    QString r = texto;
    for (QChar &c : r) {
        const auto it = table.constFind(c.unicode());
        if (it != table.constEnd())
            c = QChar(*it);
    }
    return r;
}

// When a character appears in two groups, the later group's target wins.
QHash<char16_t, char16_t> tableFrom(std::initializer_list<std::pair<const char16_t *, char16_t>> groups)
{
    QHash<char16_t, char16_t> t;
    for (const auto &[from, to] : groups)
        for (const char16_t *p = from; *p; ++p)
            t.insert(*p, to);
    return t;
}

}  // namespace

QString RemoverAcentos(const QString &texto)
{
    // Keeps the case of each letter; characters not listed pass through.
    static const QHash<char16_t, char16_t> table = tableFrom({
        // clang-format off
        {u"áàãâäå", u'a'}, {u"ÁÀÃÂÄÅ", u'A'}, {u"éèêë", u'e'}, {u"ÉÈÊË", u'E'}, {u"íìîï", u'i'},
        {u"ÍÌÎÏ", u'I'},   {u"óòõôö", u'o'},  {u"ÓÒÕÔÖ", u'O'}, {u"úùûü", u'u'}, {u"ÚÙÛÜ", u'U'},
        {u"ç", u'c'},      {u"Ç", u'C'},      {u"ñ", u'n'},     {u"Ñ", u'N'},    {u"ÿ", u'y'},
        // clang-format on
        {u"Ÿ", u'Y'},
    });
    return mapChars(texto, table);
}

// Wraps an SQL expression so that the comparison follows the database's WIN_PTBR collation.
QString SemAcentosNoBanco(const QString &expressao) { return u'(' + expressao + QStringLiteral(") COLLATE WIN_PTBR"); }

QString RemoverAcentosMaiusculas(const QString &texto)
{
    // Turns only the listed accented letters, lower or upper, into plain upper case; unaccented
    // lower-case letters stay lower case.
    static const QHash<char16_t, char16_t> table = tableFrom({
        {u"ÀÁÂÃÄàáâã", u'A'},
        {u"Çç", u'C'},
        {u"ÈÉÊËèéê", u'E'},
        {u"ÌÍÎÏìíî", u'I'},
        {u"Ñ", u'N'},
        {u"ÒÓÔÕÖòóôõ", u'O'},
        {u"ÙÚÛÜùúû", u'U'},
    });
    return mapChars(texto, table);
}

QString RemoverCaracteresEspeciais(const QString &texto)
{
    static const QHash<char16_t, char16_t> table = tableFrom({
        // clang-format off
        {u"ç", u'c'}, {u"Ç", u'C'}, {u"ª", u'a'}, {u"º", u'o'}, {u"éê", u'e'}, {u"ÉÊ", u'E'},
        {u"ãáâà", u'a'}, {u"ÃÁÂÀ", u'A'}, {u"óôõ", u'o'}, {u"ÓÔÕ", u'O'}, {u"üú", u'u'}, {u"ÜÚ", u'U'},
        {u"í", u'i'}, {u"Í", u'I'},
        // clang-format on
    });
    // The result keeps the input length, one output character for each input character.
    QString r(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        const auto it = table.constFind(c);
        if (it != table.constEnd())
            r[i] = QChar(*it);
        else if (c >= 40 && c <= 125)
            r[i] = QChar(c);
        else
            r[i] = u' ';  // controls, blank to apostrophe, "~" and every other high character
    }
    return r;
}

}  // namespace domain

namespace domain {

QString FormatarValorMonetario(const QString &decimal)
{
    // Accepts an optional minus, digits, and an optional dot with a fraction; any other text,
    // including comma forms, is returned unchanged.
    static const QRegularExpression forma(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = forma.match(decimal.trimmed());
    if (!m.hasMatch())
        return decimal;
    QString inteiro = m.captured(2);
    // Leading zeros go, but one zero stays for amounts below one.
    while (inteiro.size() > 1 && inteiro.startsWith(u'0'))
        inteiro.remove(0, 1);
    QString fracao = m.captured(3);
    if (fracao.size() > 2) {
        // Rounded half up on the digits, never through a binary double.
        const bool sobe = fracao[2] >= u'5';
        fracao.truncate(2);
        if (sobe) {
            QString tudo = inteiro + fracao;
            int i = int(tudo.size()) - 1;
            while (i >= 0 && tudo[i] == u'9')
                tudo[i--] = u'0';
            if (i < 0)
                tudo.prepend(u'1');
            else
                tudo[i] = QChar(tudo[i].unicode() + 1);
            inteiro = tudo.left(tudo.size() - 2);
            fracao = tudo.right(2);
        }
    }
    fracao = fracao.leftJustified(2, u'0');
    // Dots go between groups of three from the right: "1234567" becomes "1.234.567".
    for (qsizetype i = inteiro.size() - 3; i > 0; i -= 3)
        inteiro.insert(i, u'.');
    // A negative amount that rounds to zero loses its sign: "-0.001" gives "0,00".
    const bool zero = inteiro == QLatin1String("0") && fracao == QLatin1String("00");
    return (zero ? QString() : m.captured(1)) + inteiro + u',' + fracao;
}

}  // namespace domain
