#pragma once

#include <QDialog>
#include <memory>

namespace base {
class Notifier;
}

namespace Ui {
class TFrmCompetenciaInicial;
}

// Asks the first processing month of a new database. It has no way out but a
// month the program accepts: no close box, and Escape does nothing.
class TFrmCompetenciaInicial : public QDialog {
    Q_OBJECT

public:
    explicit TFrmCompetenciaInicial(base::Notifier &notifier, QWidget *parent = nullptr);
    ~TFrmCompetenciaInicial() override;

    // The accepted month, "YYYYMM".
    const QString &competencia() const { return m_competencia; }

public slots:
    // Closing without a month is not an option.
    void reject() override {}

private:
    void OkClick();

    base::Notifier &m_notifier;
    std::unique_ptr<Ui::TFrmCompetenciaInicial> ui;
    QString m_competencia;
};
