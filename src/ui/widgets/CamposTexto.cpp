#include "ui/widgets/CamposTexto.h"

#include <QLineEdit>

QValidator::State ValidadorMaiusculas::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    input = input.toUpper();
    return Acceptable;
}

QValidator::State ValidadorDigitos::validate(QString &input, int &pos) const
{
    QString digitos;
    int novaPosicao = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (input.at(i).isDigit() && input.at(i).unicode() < 128)
            digitos.append(input.at(i));
        else if (i < pos)
            --novaPosicao;
    }
    // A digit typed into a full field is refused; punctuated pasted text is
    // cut to the field's size once its punctuation is gone.
    if (digitos.size() > m_maximo && digitos.size() == input.size())
        return Invalid;
    input = digitos.left(m_maximo);
    pos = qMin(novaPosicao, int(input.size()));
    return Acceptable;
}

QValidator::State ValidadorTeclado::validate(QString &input, int &pos) const
{
    QString mantido;
    int novaPosicao = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar ch = input.at(i);
        const char16_t u = ch.unicode();
        const bool aceito = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
                            || u == u' ' || m_extras.contains(ch);
        if (aceito)
            mantido.append(m_misto ? ch : ch.toUpper());
        else if (i < pos)
            --novaPosicao;
    }
    if (mantido.size() > m_maximo && mantido.size() == input.size())
        return Invalid;  // a character typed into a full field
    input = mantido.left(m_maximo);
    pos = qMin(novaPosicao, int(input.size()));
    return Acceptable;
}

void PrepararCampoTeclado(QLineEdit *campo, int maximo, bool misto, const QString &extras)
{
    // The field's own limit would cut a paste before its refused characters are dropped.
    campo->setMaxLength(32767);
    campo->setValidator(new ValidadorTeclado(maximo, misto, extras, campo));
}

void PrepararCampoMaiusculo(QLineEdit *campo, int maximo, bool senha)
{
    campo->setMaxLength(maximo);
    campo->setValidator(new ValidadorMaiusculas(campo));
    if (senha) {
        campo->setEchoMode(QLineEdit::Password);
        campo->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
}

void PrepararCampoDigitos(QLineEdit *campo, int maximo)
{
    // No length limit on the field itself: it would cut a paste before its
    // punctuation is dropped. The validator keeps the first `maximo` digits.
    campo->setValidator(new ValidadorDigitos(maximo, campo));
}
