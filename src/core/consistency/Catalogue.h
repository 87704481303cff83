#pragma once

#include <QString>

namespace base {
class Notifier;
}

namespace consistency {

// The values of the action under check that two texts quote.
struct AcaoCitada {
    QString quantidade;  // six digits
    QString procedimento;
};

// The fixed catalogue of consistency error codes: the one place where a code
// becomes its text. Stateless.
class ClsMenssagem {
public:
    // The 4-digit code, " - Erro, " and the code's text (or its special form).
    QString TextoErro(int codigo, const AcaoCitada &acao = {}) const;
    // TextoErro followed by "[" value "]": the message stored with an error row.
    QString ObterMensagem(int codigo, const QString &valor, const AcaoCitada &acao = {}) const;

    // Boxes with TextoErro, a line break and the complement. Code 0 shows
    // nothing. Kind 0 asks Yes/No (No the default) and answers true on Yes;
    // kind 1 shows OK and answers true; any other kind shows nothing.
    bool MsgCatalogoPergunta(base::Notifier &n, int codigo, const QString &complemento, int tipo) const;
    // The same with the warning, confirmation and error dialogs (Yes/No or OK).
    bool MsgCatalogoAviso(base::Notifier &n, int codigo, const QString &complemento, int tipo) const;
    bool MsgCatalogoConfirmacao(base::Notifier &n, int codigo, const QString &complemento, int tipo) const;
    bool MsgCatalogoErro(base::Notifier &n, int codigo, const QString &complemento, int tipo) const;
};

// An integer printed with at least n digits.
QString FormatarCodigoErro(int codigo, int n = 4);

}  // namespace consistency
