#pragma once

// The forms of the entry window's fields: what a field holds and what the
// record stores, shared by the window's parts.

#include "core/base/Notifier.h"
#include "core/domain/ValueRules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QString>

namespace campos {

inline const QString kDesejaContinuar = QStringLiteral("Deseja continuar?");

inline QString apar(const QLineEdit *e) { return e->text().trimmed(); }

// Zeros on the left up to n; a blank value stays blank.
inline QString zeros(const QString &texto, int n)
{
    const QString t = texto.trimmed();
    return t.isEmpty() ? t : domain::CompletarAEsquerda(t, n, QStringLiteral("0"));
}

inline QString digitos(const QString &texto)
{
    QString out;
    for (QChar ch : texto)
        if (ch.isDigit())
            out += ch;
    return out;
}

// A date field ("DD/MM/YYYY", "//" when blank) in its stored form; the digits
// of a date that cannot be real are kept in order, for the check to mark.
inline QString anoMesDia(const QLineEdit *e)
{
    const QString d = digitos(e->text());
    if (d.size() != 8)
        return {};
    return d.mid(4, 4) + d.mid(2, 2) + d.left(2);
}

// A stored date for a date field.
inline QString diaMesAno(const QString &armazenada)
{
    const QString d = armazenada.trimmed();
    if (d.size() != 8 || digitos(d) != d)
        return {};
    return d.mid(6, 2) + u'/' + d.mid(4, 2) + u'/' + d.left(4);
}

inline bool temDigitos(const QLineEdit *e) { return !digitos(e->text()).isEmpty(); }

inline QString codigoDoItem(const QComboBox *cb)
{
    return cb->currentIndex() < 0 ? QString() : zeros(cb->currentText().left(3), 3);
}

inline int itemComCodigo(const QComboBox *cb, const QString &codigo)
{
    for (int i = 0; i < cb->count(); ++i)
        if (cb->itemText(i).left(3) == codigo)
            return i;
    return -1;
}

inline void aviso(base::Notifier &n, const QString &texto)
{
    base::MostrarMensagem(n, texto, QStringLiteral("AVISO"), 1);
}

}  // namespace campos
