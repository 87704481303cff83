#pragma once

// Reading the production file: its lines checked by their bytes and length,
// cut by position into the columns they fill, and what the window shows of a
// chosen file. Pure: no database; the file is outside input throughout.

#include "core/base/Outcome.h"
#include "core/domain/CareRecordStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <utility>

class QCryptographicHash;
class QFile;

namespace exchange {

// The most a line may hold: the longest type (406) and its CRLF.
inline constexpr int kMaximoLinha = 408;

// --- The file chosen --------------------------------------------------------------

// Opens a regular file for reading. Anything else (a folder, a FIFO, a
// device) is never opened: a FIFO's open waits for a writer and a device may
// never end. False when it cannot be opened; `comum` false when it is no
// regular file.
bool AbrirArquivoComum(QFile &f, const QString &arquivo, bool &comum);
QString MensagemArquivoNaoComum(const QString &arquivo);

// What the window shows of a file before importing it.
struct ArquivoEscolhido : base::Resultado {
    qint64 linhas = 0;          // non-empty lines up to the first empty one
    QString competencia;        // header 8-13
    QString dataGeracao;        // header 115-122, "YYYYMMDD"
    QString nome, sigla, cnpj;  // the body responsible for the data
    QString secretaria, orgao;  // the destination secretariat and its kind ("M"/"E")
};
// Refused with "Arquivo ... vazio!" or the missing-header text; failed when
// the file cannot be read.
ArquivoEscolhido LerArquivoEscolhido(const QString &arquivo);

// The header line (without its line end) against the local processing month:
// "#QOX#", a month from four months before it up to it, version above 02.34.
bool ValidarCabecalho(QByteArrayView linha, const QString &movimentoLocal);

// The listing of what was not imported, beside the file: AAMUNIC.JAN gives
// AAMUNIC_ERRO.JAN, a name without suffix gets "_ERRO" at its end.
QString NomeListagemErros(const QString &arquivo);

// --- Lines ----------------------------------------------------------------------------

// Why a line (without its line end) breaks the byte and length rules; empty
// when it passes. `primeira`: the file's first line, which must be the header.
QString ConferirLinha(QByteArrayView linha, bool primeira);

// The identity a record line sets and an action line must match: stored forms
// (CNS 15 digits, CPF 11, zeros when absent). A record line also brings the
// patient's name and birth date, which tell apart the patients its line
// carries no document for.
struct ChaveLida {
    QString competencia, estabelecimento, cns, cpf, inicio;
    QString nome, nascimento;  // record lines only

    // A record line without a document: neither CNS nor CPF.
    bool semDocumento() const;
};

// A record line ("04" or "15") as the columns it fills, and the registry
// row it brings.
struct AtendimentoLido {
    QString instrumento;  // "AD" or "PSI"
    ChaveLida chave;
    // Column and value, right-trimmed (names trimmed), in insert order; the
    // district block only for a work month from 201305, and the CPF read
    // from a "15" line of such a month (zeros otherwise).
    QList<std::pair<const char *, QString>> colunas;
};
AtendimentoLido LerAtendimento(QByteArrayView linha);
// The registry row the line brings (phones and, from "15", the street flag included).
domain::RegistroAtendimento PacienteDaLinha(QByteArrayView linha);

struct AcaoLida {
    QString instrumento;
    ChaveLida chave;       // the CPF from 96-106 on "16", zeros on "05"
    QString procedimento;  // 41-50 as written
    QList<std::pair<const char *, QString>> colunas;
};
AcaoLida LerAcao(QByteArrayView linha);

// Whether an action line belongs to the record whose key is `registro`: by
// CNS, else by CPF, else (no document on the line either) by the zeros.
bool AcaoDoRegistro(const ChaveLida &registro, const ChaveLida &acao);

// Reads a file a line at a time, never more than a line's bytes; with a
// `resumo`, every byte read goes through it too.
class LeitorLinhas {
public:
    explicit LeitorLinhas(QFile &f, QCryptographicHash *resumo = nullptr) : m_f(f), m_resumo(resumo) {}
    // The next line without its end (CRLF or LF); false at the end of the
    // file. A line longer than the longest type comes back cut, with `longa`.
    bool proxima(QByteArray &linha, bool &longa);
    qint64 numero() const { return m_numero; }

private:
    QFile &m_f;
    QCryptographicHash *m_resumo;
    qint64 m_numero = 0;
};

// A line's bytes at 1-based inclusive positions (empty past its end), its
// text there without trailing blanks, and its type (the first two characters).
QByteArrayView BytesNaPosicao(QByteArrayView linha, int de, int n);
QString TextoNaPosicao(QByteArrayView linha, int de, int n);
QString TipoDaLinha(QByteArrayView linha);

// A line refused or failed: its number (the header is line 1) and its text.
QString MensagemErroLinha(qint64 numero, QByteArrayView linha);

}  // namespace exchange
