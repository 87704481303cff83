#include "ui/app/FrmPrincipal.h"
#include "ui/widgets/DesktopNotifier.h"
#include "ui/widgets/Idioma.h"
#include "ui/widgets/Teclado.h"

#include "core/app/DataModule.h"
#include "core/app/Session.h"
#include "core/base/Interrupcao.h"
#include "core/db/Connection.h"
#include "core/db/EngineWatch.h"
#include "core/db/Error.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdio>
#include <exception>
#include <unistd.h>

namespace {

void mostrarFalha(const QString &texto)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Erro"), texto);
}

// A failure that escapes a window's handler reaches the operator as one error
// box with the engine's text; the window goes on.
class QuiralApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const db::DbError &e) {
            mostrarFalha(e.text());
        } catch (const std::exception &e) {
            mostrarFalha(QString::fromLocal8Bit(e.what()));
        }
        return false;
    }
};

// QUIRAL_SMOKE_TEST set: the program only shows that it starts. The first
// window's name goes to stdout and the event loop ends as soon as it runs;
// the window never sees its show event, so no database work starts.
class SmokeTest : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Show || !watched->isWidgetType()
            || !static_cast<QWidget *>(watched)->isWindow())
            return false;
        m_seen = true;
        std::printf("%s\n", qPrintable(watched->objectName()));
        std::fflush(stdout);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return true;
    }

private:
    bool m_seen = false;
};

}  // namespace

int main(int argc, char *argv[])
{
    base::InstalarTratadorDeSinais();
    db::RecusarParadaDoMotorPorSinal();
    QuiralApplication a(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiral"));
    CarregarIdioma(a);
    InstalarTeclado(a);
    SmokeTest smokeTest;
    if (qEnvironmentVariableIsSet("QUIRAL_SMOKE_TEST"))
        a.installEventFilter(&smokeTest);

    try {
        DesktopNotifier notifier;
        app::DmPrincipal dm(app::homeFolder(), notifier);
        app::Session session;

        // The window starts the database work itself once it has appeared,
        // and quits the application when start-up fails.
        TFrmPrincipal principal(dm, session);

        // SIGTERM (a shutdown, a logout) or SIGINT: work under way stops
        // through its progress and rolls back, every window and event loop
        // ends, and the program closes as "Sair" does, its database
        // connection closed on the way out.
        QSocketNotifier sinais(base::DescritorDeSinais(), QSocketNotifier::Read);
        QObject::connect(&sinais, &QSocketNotifier::activated, &a, [&sinais] {
            char byte;
            while (read(base::DescritorDeSinais(), &byte, 1) > 0) {
            }
            sinais.setEnabled(false);
            QCoreApplication::exit(0);
        });

        principal.showMaximized();
        const int rc = a.exec();
        // An engine call left blocked would hold the engine's own exit
        // forever: the program ends here.
        if (db::HaChamadaAbandonada()) {
            std::fflush(nullptr);
            _exit(rc);
        }
        return rc;
    } catch (const db::DbError &e) {
        mostrarFalha(e.text());
    } catch (const std::exception &e) {
        mostrarFalha(QString::fromLocal8Bit(e.what()));
    }
    return 1;
}
