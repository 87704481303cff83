#pragma once

#include "core/domain/CareRecordStore.h"

#include <QDialog>
#include <memory>

namespace base {
class Notifier;
}
namespace db {
class Connection;
}
namespace Ui {
class TFrm_QOX_AD_CONSULTA;
}

// The identification of one patient of the registry, read-only, chosen in
// the patient lookup. The patient shown is kept in the window's own record,
// which "Limpar" empties with the fields.
class TFrm_QOX_AD_CONSULTA : public QDialog {
    Q_OBJECT

public:
    TFrm_QOX_AD_CONSULTA(db::Connection &c, base::Notifier &n, QWidget *parent = nullptr);
    ~TFrm_QOX_AD_CONSULTA() override;

    const domain::RegistroAtendimento &paciente() const { return m_paciente; }

private:
    void Localizar();
    void Limpar();
    void mostrar(const QString &codigo);

    db::Connection &m_c;
    base::Notifier &m_n;
    std::unique_ptr<Ui::TFrm_QOX_AD_CONSULTA> ui;
    domain::RegistroAtendimento m_paciente;
    bool m_localizarAberto = false;
};
