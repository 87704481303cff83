#pragma once

#include <QDate>
#include <QString>

// Pure rules on identifiers, dates, competências and texts. None of them
// throws: malformed input answers "invalid" (false, the empty text, 0 or the
// rule's own code), as each function says.
namespace domain {

// --- Identifiers -----------------------------------------------------------

bool CnsValido(const QString &cns);
bool CnsProvisorioValido(const QString &cns);
bool CpfValido(const QString &cpf);
bool CodigoEstabelecimentoValido(const QString &codigo);
// The first n digits followed by their mod-11 check digit under the weights
// (one digit each); empty when the text is not n digits or the weights are short.
QString CalcularDigitoPesos(const QString &digitos, int n, const QString &pesos);
// The code followed by its check digit; "X" as the digit when the code holds
// anything but digits and blanks.
QString CalcularDigitoProcedimento(const QString &codigo);
// "98" when the tenth character is not the check digit of the first nine.
QString ConsistirDigitoProcedimento(const QString &codigo);
// "106" when the code is not all digits or its digits 7 to 9 are "000".
QString ConsistirCodigoProcedimento(const QString &codigo);
// Check digit of the first twelve digits; "X" when they are not a number.
QString CalcularDigitoAutorizacao(const QString &numero);
// "14" when the authorization number breaks a rule, else the empty text.
QString ConsistirNumeroAutorizacao(const QString &numero, const QString &competencia);

// --- Dates and competências -------------------------------------------------

// "DD/MM/YYYY" -> "YYYYMMDD"; eight digits come back unchanged; empty on error.
QString DataParaAnoMesDia(const QString &data);
// "YYYYMMDD" -> "DD/MM/YYYY"; "DD/MM/YYYY" comes back unchanged; empty on error.
QString DataParaDiaMesAno(const QString &data);
// "YYYYMM" -> "MM/YYYY"; seven characters (or any other malformed text) unchanged.
QString FormatarCompetencia(const QString &competencia);
// "MM/YYYY" -> "YYYYMM"; six characters (or any other malformed text) unchanged.
QString DesformatarCompetencia(const QString &competencia);
// The competência n months later (earlier for negative n); empty when the
// competência is not "YYYYMM" with a month from 01 to 12.
QString SomarMesesCompetencia(const QString &competencia, qint64 n);
// Whole days from a to b divided by 365; each date "YYYYMMDD" (fewer than
// nine characters) or "DD/MM/YYYY"; 0 when either cannot be read.
int CalcularIdade(const QString &a, const QString &b);
int UltimoDiaDoMes(const QDate &data);
// The same for a "YYYYMMDD" or "DD/MM/YYYY" text; 0 when it is not a date.
int UltimoDiaDoMes(const QString &data);
// True when the text is a real date written "DD/MM/YYYY" (day and month may
// have one digit). Never depends on the system locale.
bool DataValida(const QString &data);
// Parses "DD/MM/YYYY" (the typed form); an invalid QDate when it is not one.
QDate LerData(const QString &data);
// Parses "YYYYMMDD" (the stored form).
QDate LerDataAnoMesDia(const QString &data);

// --- Formats ---------------------------------------------------------------

QString FormatarCpf(const QString &cpf);
QString RetirarMascaraCpf(const QString &cpf);
QString FormatarCep(const QString &cep);
QString RetirarMascaraCep(const QString &cep);
// IBGE two-digit code of a state abbreviation; "XX" for anything else.
QString ObterCodigoUf(const QString &uf);
// "1.234,56" and "123456" both give 1234.56: digits, an optional sign and the
// separators; anything else ("nan", "inf", "1e5", letters) gives 0.
double ConverterValorMonetario(const QString &valor);
// A decimal as the database gives it ("31328.08", "-5.5", "7") shown the
// Brazilian way with two places: "31.328,08", "-5,50", "7,00". Anything else
// is returned as it came.
QString FormatarValorMonetario(const QString &decimal);
// Sum of the Windows-1252 byte values, mod 1111, plus 1111: "1111".."2221".
QString CalcularCampoControle(const QString &texto);

// --- Texts -----------------------------------------------------------------

QString CompletarAEsquerda(const QString &texto, int n, const QString &preenchimento);
QString CompletarADireita(const QString &texto, int n, const QString &preenchimento);
inline QString CompletarAEsquerdaTexto(const QString &t, int n, const QString &p)
{
    return CompletarAEsquerda(t, n, p);
}
inline QString CompletarADireitaTexto(const QString &t, int n, const QString &p) { return CompletarADireita(t, n, p); }
QString ReplicarTexto(const QString &texto, int k);
QString CompletarComZeros(int n, const QString &texto);
QString FormatarInteiroZeros(qint64 valor, int n);
bool SomenteDigitos(const QString &texto);
bool TextoVazio(const QString &texto);
QString AparaTexto(const QString &texto);
// The text as CHAR and VARCHAR values compare and store it: without its trailing blanks.
QString SemBrancosFinais(const QString &texto);
QString SubstituirPrimeira(const QString &texto, const QString &antigo, const QString &novo);
QString RetirarPontuacao(const QString &texto);
QString RemoverAcentos(const QString &texto);
QString RemoverAcentosMaiusculas(const QString &texto);
// The same comparison inside SQL: the expression under the Portuguese
// collation that ignores accents and case ("(expr) COLLATE WIN_PTBR").
QString SemAcentosNoBanco(const QString &expressao);
QString RemoverCaracteresEspeciais(const QString &texto);

}  // namespace domain
