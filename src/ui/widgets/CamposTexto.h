#pragma once

#include <QValidator>

class QLineEdit;

// Turns whatever is typed or pasted into upper case, as the operator's
// fields always were.
class ValidadorMaiusculas : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Keeps only digits of what is typed or pasted, at most `maximo` of them, so a
// pasted "12.345.678/0001-90" arrives as its fourteen digits instead of being
// refused or cut short by its punctuation.
class ValidadorDigitos : public QValidator {
public:
    ValidadorDigitos(int maximo, QObject *parent) : QValidator(parent), m_maximo(maximo) {}
    State validate(QString &input, int &pos) const override;

private:
    int m_maximo;
};

// The typing rule of the care-record fields: letters A to Z, digits and the
// blank (and the field's own extra characters) are kept, anything else is
// dropped, whether typed or pasted; upper case unless `misto`; at most
// `maximo` characters once filtered.
class ValidadorTeclado : public QValidator {
public:
    ValidadorTeclado(int maximo, bool misto, const QString &extras, QObject *parent)
        : QValidator(parent), m_maximo(maximo), m_misto(misto), m_extras(extras)
    {
    }
    State validate(QString &input, int &pos) const override;

private:
    int m_maximo;
    bool m_misto;
    QString m_extras;
};
void PrepararCampoTeclado(QLineEdit *campo, int maximo, bool misto = false, const QString &extras = {});

// Upper case, at most `maximo` characters; masked with '*' when `senha`.
void PrepararCampoMaiusculo(QLineEdit *campo, int maximo, bool senha = false);
// Digits only, at most `maximo`.
void PrepararCampoDigitos(QLineEdit *campo, int maximo);
